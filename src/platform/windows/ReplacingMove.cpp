#include "platform/windows/ReplacingMove.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace droptune::windows {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// FileRenameInfoEx, which the compiler's headers declare only for newer
// targets than the oldest this program runs on.
constexpr auto kRenameWithFlags = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

bool sharingRefused(unsigned long code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// A plain move over a file that another handle holds open is refused as
// access denied, whatever that handle's sharing.
bool blockedByAnotherHandle(unsigned long code) {
  return sharingRefused(code) || code == ERROR_ACCESS_DENIED;
}

}  // namespace

bool ReplacingMove::refusedAsUnknown(unsigned long code) {
  return code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED ||
         code == ERROR_INVALID_FUNCTION || code == ERROR_CALL_NOT_IMPLEMENTED;
}

// The run's own handles on the target were opened with delete sharing, so
// with POSIX semantics they do not stand in the way.
unsigned long ReplacingMove::renameOnDisk(const std::wstring& from, const std::wstring& to) {
  const HANDLE source = ::CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  if (source == INVALID_HANDLE_VALUE) return ::GetLastError();
  const std::size_t nameBytes = to.size() * sizeof(wchar_t);
  std::vector<std::byte> request(offsetof(FILE_RENAME_INFO, FileName) + nameBytes +
                                 sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(request.data());
  rename->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  std::copy(to.begin(), to.end(), rename->FileName);
  const bool done = ::SetFileInformationByHandle(source, kRenameWithFlags, rename,
                                                 static_cast<DWORD>(request.size()));
  const DWORD code = done ? ERROR_SUCCESS : ::GetLastError();
  // The entry of the renamed file made durable, as WRITE_THROUGH does for
  // the move.
  if (done) ::FlushFileBuffers(source);
  ::CloseHandle(source);
  return code;
}

unsigned long ReplacingMove::moveOnDisk(const std::wstring& from, const std::wstring& to) {
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? ERROR_SUCCESS
             : ::GetLastError();
}

// Opening for deletion with no sharing fails while any other handle is open.
bool ReplacingMove::heldOnDisk(const std::wstring& to) {
  const HANDLE probe = ::CreateFileW(to.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
  ::CloseHandle(probe);
  return false;
}

unsigned long ReplacingMove::renameOnce(const std::wstring& from, const std::wstring& to) {
  return steps_.renameReplacing(from, to);
}

// Interrupts wait for the move, so the run sees the replace done or not.
unsigned long ReplacingMove::moveOnce(const std::wstring& from, const std::wstring& to) {
  interrupts_.hold();
  const unsigned long code = steps_.moveReplacing(from, to);
  interrupts_.allow();
  return code;
}

unsigned long ReplacingMove::retried(unsigned long (ReplacingMove::*attempt)(const std::wstring&,
                                                                             const std::wstring&),
                                     const std::wstring& from, const std::wstring& to,
                                     bool (*blocked)(unsigned long)) {
  unsigned long code = (this->*attempt)(from, to);
  for (int waited = 0; blocked(code) && waited < kRetryMilliseconds;
       waited += static_cast<int>(kRetryPauseMilliseconds)) {
    steps_.pause(kRetryPauseMilliseconds);
    code = (this->*attempt)(from, to);
  }
  return code;
}

// Not ReplaceFileW: refused by another handle, it can leave a scratch file
// of its own behind, or the old file under a backup name.
unsigned long ReplacingMove::replace(const std::wstring& from, const std::wstring& to) {
  // A move would replace a read-only file as if it were not.
  if (steps_.readOnly(to)) return ERROR_ACCESS_DENIED;
  unsigned long code = retried(&ReplacingMove::renameOnce, from, to, sharingRefused);
  if (!refusedAsUnknown(code) && code != ERROR_ACCESS_DENIED) return code;
  // Refused (Windows before 10, FAT32, exFAT, most SMB shares), or, on a
  // file system that ignores the semantics asked for, blocked by the run's
  // own lock handle: the move needs the target closed.
  steps_.closeOwnHandles(to);
  code = retried(&ReplacingMove::moveOnce, from, to, blockedByAnotherHandle);
  // Still refused for another process's handle, which is no lack of rights.
  if (code == ERROR_ACCESS_DENIED && steps_.heldElsewhere(to)) return ERROR_SHARING_VIOLATION;
  return code;
}

}  // namespace droptune::windows
