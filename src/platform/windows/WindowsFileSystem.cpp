#include "platform/windows/WindowsFileSystem.h"

#include <windows.h>
// The access-list calls need the declarations above.
#include <aclapi.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "base/ErrorNumber.h"
#include "platform/windows/LastErrorMapping.h"
#include "platform/windows/WideText.h"

namespace droptune::windows {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kNotPlain = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
constexpr DWORD kLargestRequest = 1u << 30;

// Kernel handles fit in 32 bits, also in a 64-bit process, so the int of
// the interface holds one; it is sign-extended back.
FileHandle toFileHandle(HANDLE handle) {
  return static_cast<FileHandle>(reinterpret_cast<std::intptr_t>(handle));
}

HANDLE toHandle(FileHandle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

int lastError() { return errorNumberFor(::GetLastError()); }

std::wstring hostName(const std::string& path) { return WideText::fileName(path); }

// The core's "" is the current directory.
std::wstring directoryName(const std::string& path) {
  return path.empty() ? std::wstring(L".") : WideText::fromCp437(path);
}

}  // namespace

OpenResult WindowsFileSystem::open(const std::string& path, unsigned long access,
                                   unsigned long disposition, unsigned long share) {
  const HANDLE handle = ::CreateFileW(hostName(path).c_str(), access, share, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {-1, lastError()};
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    // A device name (NUL, COM1, CON) is no file to rewrite.
    ::CloseHandle(handle);
    return {-1, error::kAccessDenied};
  }
  return {toFileHandle(handle), 0};
}

OpenResult WindowsFileSystem::openForReading(const std::string& path) {
  return open(path, GENERIC_READ, OPEN_EXISTING, kShareAll);
}

OpenResult WindowsFileSystem::openForWriting(const std::string& path) {
  return open(path, GENERIC_WRITE, OPEN_EXISTING, kShareAll);
}

OpenResult WindowsFileSystem::createFile(const std::string& path) {
  return open(path, GENERIC_WRITE, OPEN_ALWAYS, kShareAll);
}

// Shared for deletion, so an interrupt handler can remove it while it is
// being written; WRITE_DAC to give it the original's access list.
OpenResult WindowsFileSystem::createExclusive(const std::string& path) {
  return open(path, GENERIC_WRITE | WRITE_DAC, CREATE_NEW, FILE_SHARE_READ | FILE_SHARE_DELETE);
}

OpenResult WindowsFileSystem::createUnnamed(const std::string&) {
  return {-1, errorNumberFor(ERROR_INVALID_FUNCTION)};
}

int WindowsFileSystem::giveName(FileHandle, const std::string&) {
  return errorNumberFor(ERROR_INVALID_FUNCTION);
}

IoResult WindowsFileSystem::readAt(FileHandle handle, std::uint64_t offset, char* buffer,
                                   std::size_t size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD count = 0;
  const DWORD request = size > kLargestRequest ? kLargestRequest : static_cast<DWORD>(size);
  if (!::ReadFile(toHandle(handle), buffer, request, &count, &at)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return {0, 0};
    return {0, lastError()};
  }
  return {count, 0};
}

IoResult WindowsFileSystem::write(FileHandle handle, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD request = left > kLargestRequest ? kLargestRequest : static_cast<DWORD>(left);
    DWORD count = 0;
    if (!::WriteFile(toHandle(handle), bytes.data() + done, request, &count, nullptr)) {
      return {done, lastError()};
    }
    if (count == 0) break;
    done += count;
  }
  return {done, 0};
}

// A write at an offset moves the position of a handle opened for plain
// writes, so the position is put back afterwards.
IoResult WindowsFileSystem::writeAt(FileHandle handle, std::uint64_t offset,
                                    std::string_view bytes) {
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(toHandle(handle), LARGE_INTEGER{}, &position, FILE_CURRENT)) {
    return {0, lastError()};
  }
  std::size_t done = 0;
  int failed = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD request = left > kLargestRequest ? kLargestRequest : static_cast<DWORD>(left);
    OVERLAPPED at{};
    const std::uint64_t where = offset + done;
    at.Offset = static_cast<DWORD>(where & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD count = 0;
    if (!::WriteFile(toHandle(handle), bytes.data() + done, request, &count, &at)) {
      failed = lastError();
      break;
    }
    if (count == 0) break;
    done += count;
  }
  ::SetFilePointerEx(toHandle(handle), position, nullptr, FILE_BEGIN);
  return {done, failed};
}

int WindowsFileSystem::setLength(FileHandle handle, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFileInformationByHandle(toHandle(handle), FileEndOfFileInfo, &end, sizeof end)
             ? 0
             : lastError();
}

// An allocation below the length would cut the file, so only a larger one
// is asked for; a file system without allocations sets nothing aside.
int WindowsFileSystem::reserve(FileHandle handle, std::uint64_t size) {
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(toHandle(handle), &length)) return lastError();
  if (size <= static_cast<std::uint64_t>(length.QuadPart)) return 0;
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (::SetFileInformationByHandle(toHandle(handle), FileAllocationInfo, &allocation,
                                   sizeof allocation)) {
    return 0;
  }
  const DWORD code = ::GetLastError();
  if (code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED ||
      code == ERROR_INVALID_FUNCTION) {
    return 0;
  }
  return errorNumberFor(code);
}

std::uint64_t WindowsFileSystem::sizeLimit() { return UINT64_MAX; }

int WindowsFileSystem::flush(FileHandle handle) {
  return ::FlushFileBuffers(toHandle(handle)) ? 0 : lastError();
}

// The permission bits stand for the read-only mark, which a file that is
// replaced never has; owners are the access list's business (copyAccess).
int WindowsFileSystem::copyAttributes(FileHandle, const FileStatus&) { return 0; }

int WindowsFileSystem::copyAccess(const std::string& from, FileHandle handle) {
  const std::wstring original = hostName(from);
  const DWORD marks = ::GetFileAttributesW(original.c_str());
  if (marks == INVALID_FILE_ATTRIBUTES) return lastError();
  // Hidden, system and read-only files are never replaced; times stay.
  const DWORD kept = marks & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE);
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(toHandle(handle), FileBasicInfo, &basic, sizeof basic)) {
    return lastError();
  }
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read =
      ::GetNamedSecurityInfoW(original.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &list, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) return errorNumberFor(read);
  // Unprotected: entries inherited from the directory are inherited again.
  const DWORD written =
      ::SetSecurityInfo(toHandle(handle), SE_FILE_OBJECT,
                        DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, list, nullptr);
  ::LocalFree(descriptor);
  return errorNumberFor(written);
}

int WindowsFileSystem::close(FileHandle handle) {
  return ::CloseHandle(toHandle(handle)) ? 0 : lastError();
}

// Hard links exist here too (a file that has them is rewritten in place),
// and the volume and file index tell one file from another.
FileStatus WindowsFileSystem::statusOf(FileHandle handle) {
  FileStatus result;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(toHandle(handle), &info)) {
    result.error = lastError();
    return result;
  }
  const DWORD attributes = info.dwFileAttributes;
  result.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kDirectory
                : (attributes & FILE_ATTRIBUTE_DEVICE) != 0  ? EntryKind::kOther
                                                             : EntryKind::kFile;
  result.mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  result.links = info.nNumberOfLinks;
  result.identity.volume = info.dwVolumeSerialNumber;
  result.identity.file =
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return result;
}

FileStatus WindowsFileSystem::status(const std::string& path) {
  // No access asked: a file open elsewhere without sharing is still seen.
  const HANDLE handle = ::CreateFileW(hostName(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    FileStatus result;
    result.error = lastError();
    return result;
  }
  FileStatus result = statusOf(toFileHandle(handle));
  ::CloseHandle(handle);
  return result;
}

int WindowsFileSystem::lock(FileHandle handle, int& waitLeft) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  OVERLAPPED beyondTheEnd{};
  beyondTheEnd.Offset = 0xFFFFFFFEu;
  beyondTheEnd.OffsetHigh = 0x7FFFFFFFu;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::LockFileEx(toHandle(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &beyondTheEnd)) {
      break;
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION) return 0;
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING) return errorNumberFor(code);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (waited.count() >= waitLeft) {
      waitLeft = 0;
      return error::kWriteProtected;  // a lock violation
    }
    std::this_thread::sleep_for(std::min(pause, std::chrono::milliseconds(waitLeft) - waited));
    pause = std::min(pause * 2, std::chrono::milliseconds(16));
  }
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  waitLeft = std::max(0, waitLeft - static_cast<int>(waited.count()));
  return 0;
}

// Links are the host's business: a replace through one changes the link's
// own entry, as any Windows editor does.
LinkResult WindowsFileSystem::readLink(const std::string&) { return {}; }

int WindowsFileSystem::listDirectory(const std::string& path,
                                     std::vector<DirectoryEntry>& entries) {
  std::wstring pattern = directoryName(path);
  if (pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return lastError();
  do {
    const std::wstring_view name(found.cFileName);
    if (name == L"." || name == L"..") continue;
    std::string bytes;
    if (!WideText::toCp437(name, bytes)) continue;  // no name the program could ask for
    const DWORD attributes = found.dwFileAttributes;
    const EntryKind kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kDirectory
                           : (attributes & kNotPlain) != 0              ? EntryKind::kOther
                                                                        : EntryKind::kFile;
    entries.push_back({bytes, kind});
  } while (::FindNextFileW(search, &found));
  const DWORD code = ::GetLastError();
  ::FindClose(search);
  return code == ERROR_NO_MORE_FILES ? 0 : errorNumberFor(code);
}

int WindowsFileSystem::rename(const std::string& from, const std::string& to) {
  return errorNumberFor(move_.replace(hostName(from), hostName(to)));
}

int WindowsFileSystem::flushDirectory(const std::string&) { return 0; }

int WindowsFileSystem::remove(const std::string& path) {
  return ::DeleteFileW(hostName(path).c_str()) ? 0 : lastError();
}

std::string WindowsFileSystem::uniqueSuffix() {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++counter_) + "-" +
         std::to_string(static_cast<unsigned long long>(now.QuadPart) & 0xFFFFFFFFu);
}

bool WindowsFileSystem::endsDirectory(char c) const { return c == '\\' || c == '/' || c == ':'; }

// The host's own search, with its own wildcards; the name goes as given.
FileSystem::Search WindowsFileSystem::searchPlainFile(const std::string& pattern) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(WideText::fromCp437(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return Search::kNothing;
  bool plain = false;
  do {
    plain = (found.dwFileAttributes & kNotPlain) == 0;
  } while (!plain && ::FindNextFileW(search, &found));
  ::FindClose(search);
  return plain ? Search::kFound : Search::kNothing;
}

}  // namespace droptune::windows
