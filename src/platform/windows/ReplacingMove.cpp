#include "platform/windows/ReplacingMove.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace droptune::windows {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kRetryPauseMilliseconds = 50;
// FileRenameInfoEx, which the compiler's headers declare only for newer
// targets than the oldest this program runs on.
constexpr auto kRenameWithFlags = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

bool blockedByAnotherHandle(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
         code == ERROR_ACCESS_DENIED;
}

// The new name over the old in one step, with POSIX semantics where the
// system has them (Windows 10 and later): the run's own lock handle on the
// drop file, opened with delete sharing, then does not stand in the way.
// false when the system has no such rename.
bool renameOverOpenFile(const std::wstring& from, const std::wstring& to, DWORD& code) {
  const HANDLE source = ::CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  if (source == INVALID_HANDLE_VALUE) {
    code = ::GetLastError();
    return true;
  }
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
  code = done ? ERROR_SUCCESS : ::GetLastError();
  if (done) ::FlushFileBuffers(source);
  ::CloseHandle(source);
  return done || (code != ERROR_INVALID_PARAMETER && code != ERROR_NOT_SUPPORTED &&
                  code != ERROR_INVALID_FUNCTION);
}

}  // namespace

// Where the system has no rename over an open file, the open target is
// first put aside under a name of its own, and then the new file takes its
// name. Interrupts wait between the two moves, so the replace stays one
// step for the run. Not ReplaceFileW: refused by another handle, it can
// leave a scratch file of its own behind.
unsigned long ReplacingMove::moveOnce(const std::wstring& from, const std::wstring& to) {
  DWORD code = ERROR_SUCCESS;
  if (renameOverOpenFile(from, to, code)) return code;
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return ERROR_SUCCESS;
  }
  code = ::GetLastError();
  if (code != ERROR_ACCESS_DENIED) return code;
  const std::wstring aside = from + L"-OLD";
  interrupts_.hold();
  if (!::MoveFileExW(to.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
    code = ::GetLastError();
  } else if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    code = ::GetLastError();
    ::MoveFileExW(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
  } else {
    code = ERROR_SUCCESS;
    ::DeleteFileW(aside.c_str());  // gone once the last handle on it closes
  }
  interrupts_.allow();
  return code;
}

unsigned long ReplacingMove::replace(const std::wstring& from, const std::wstring& to) {
  // A move would replace a read-only file as if it were not.
  const DWORD attributes = ::GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return ERROR_ACCESS_DENIED;
  }
  DWORD code = moveOnce(from, to);
  for (int waited = 0; blockedByAnotherHandle(code) && waited < kRetryMilliseconds;
       waited += static_cast<int>(kRetryPauseMilliseconds)) {
    ::Sleep(kRetryPauseMilliseconds);
    code = moveOnce(from, to);
  }
  return code;
}

}  // namespace droptune::windows
