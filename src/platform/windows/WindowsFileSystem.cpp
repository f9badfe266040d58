#include "platform/windows/WindowsFileSystem.h"

#include <windows.h>
// The access-list calls need the declarations above.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <utility>

#include "base/Cp437.h"
#include "base/ErrorNumber.h"
#include "platform/windows/LastErrorMapping.h"
#include "platform/windows/LongPath.h"
#include "platform/windows/WideText.h"

namespace droptune::windows {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kNotPlain = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
constexpr DWORD kLargestRequest = 1u << 30;

int lastError() { return errorNumberFor(::GetLastError()); }

bool identityOf(HANDLE file, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return false;
  identity.volume = info.dwVolumeSerialNumber;
  identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// Hard links exist here too (a file that has them is rewritten in place),
// and the volume and file index tell one file from another.
FileStatus statusOfHandle(HANDLE handle) {
  FileStatus result;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) {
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
  result.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // The last write, in 100 ns steps: this call gives no change time.
  result.changed = static_cast<std::int64_t>(
                       (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                       info.ftLastWriteTime.dwLowDateTime) *
                   100;
  return result;
}

// A handle with no access to the data: a file open elsewhere without
// sharing is still reached.
HANDLE openToLookAt(const std::wstring& name) {
  return ::CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The owner and group of the original where the new file has others (a
// file another user made, or one the sysop gave to a group): 75 where this
// user may not set them, so the file is rewritten in place instead.
int copyOwner(HANDLE handle, PSID owner, PSID group) {
  PSID newOwner = nullptr;
  PSID newGroup = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read = ::GetSecurityInfo(handle, SE_FILE_OBJECT,
                                       OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                                       &newOwner, &newGroup, nullptr, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) return errorNumberFor(read);
  const std::unique_ptr<void, decltype(&::LocalFree)> held(descriptor, &::LocalFree);
  const bool ownerSame = owner == nullptr || (newOwner != nullptr && ::EqualSid(owner, newOwner));
  const bool groupSame = group == nullptr || (newGroup != nullptr && ::EqualSid(group, newGroup));
  if (ownerSame && groupSame) return 0;
  const HANDLE changing = ::ReOpenFile(handle, WRITE_OWNER, kShareAll, 0);
  if (changing == INVALID_HANDLE_VALUE) return error::kAccessDenied;
  const DWORD which =
      (ownerSame ? 0 : OWNER_SECURITY_INFORMATION) | (groupSame ? 0 : GROUP_SECURITY_INFORMATION);
  const DWORD written =
      ::SetSecurityInfo(changing, SE_FILE_OBJECT, which, ownerSame ? nullptr : owner,
                        groupSame ? nullptr : group, nullptr, nullptr);
  ::CloseHandle(changing);
  return written == ERROR_SUCCESS ? 0 : error::kAccessDenied;
}

bool sameList(HANDLE handle, PACL wanted, SECURITY_DESCRIPTOR_CONTROL isProtected) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                        nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const std::unique_ptr<void, decltype(&::LocalFree)> held(descriptor, &::LocalFree);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!::GetSecurityDescriptorControl(descriptor, &control, &revision)) return false;
  if ((control & SE_DACL_PROTECTED) != isProtected) return false;
  if (wanted == nullptr || list == nullptr) return wanted == list;
  return wanted->AclSize == list->AclSize && std::memcmp(wanted, list, wanted->AclSize) == 0;
}

// Everyone may wait for and release the lock of a run: runs of other users
// and of services share a drop file.
class LockSecurity {
 public:
  LockSecurity() {
    attributes_.nLength = sizeof attributes_;
    attributes_.bInheritHandle = FALSE;
    // SYNCHRONIZE | MUTEX_MODIFY_STATE for Everyone.
    ::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;;0x100001;;;WD)", SDDL_REVISION_1, &attributes_.lpSecurityDescriptor, nullptr);
  }
  ~LockSecurity() { ::LocalFree(attributes_.lpSecurityDescriptor); }
  LockSecurity(const LockSecurity&) = delete;
  LockSecurity& operator=(const LockSecurity&) = delete;
  SECURITY_ATTRIBUTES* get() { return &attributes_; }

 private:
  SECURITY_ATTRIBUTES attributes_{};
};

HANDLE lockFor(const FileIdentity& identity) {
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"Global\\droptune-%08llx-%016llx",
                static_cast<unsigned long long>(identity.volume),
                static_cast<unsigned long long>(identity.file));
  LockSecurity security;
  return ::CreateMutexExW(security.get(), name, 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
}

// The directory part of a host name, with its separator.
std::wstring directoryPart(const std::wstring& name) {
  const std::size_t cut = name.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? std::wstring() : name.substr(0, cut + 1);
}

// `name` with its last part as the directory entry it names spells it, so a
// replace keeps the case the file had; as given when it cannot be told.
std::wstring asSpelledOnDisk(const std::wstring& name) {
  const HANDLE file = openToLookAt(name);
  if (file == INVALID_HANDLE_VALUE) return name;
  constexpr DWORD kRoom = sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t);
  auto buffer = std::make_unique<unsigned char[]>(kRoom);
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.get());
  const bool known = ::GetFileInformationByHandleEx(file, FileNameInfo, info, kRoom);
  ::CloseHandle(file);
  if (!known) return name;
  const std::wstring_view full(info->FileName, info->FileNameLength / sizeof(wchar_t));
  const std::size_t cut = full.find_last_of(L"\\/");
  const std::wstring_view last = cut == std::wstring_view::npos ? full : full.substr(cut + 1);
  if (last.empty()) return name;
  return directoryPart(name) + std::wstring(last);
}

std::wstring hostName(const std::string& path) { return LongPath::of(WideText::fileName(path)); }

// The core's "" is the current directory.
std::wstring directoryName(const std::string& path) {
  return path.empty() ? std::wstring(L".") : LongPath::of(WideText::fromCp437(path));
}

}  // namespace

WindowsFileSystem::~WindowsFileSystem() {
  for (OpenFile& file : open_) {
    if (file.used) close(static_cast<FileHandle>(&file - open_.data()));
  }
}

FileHandle WindowsFileSystem::enter(void* file, std::wstring name, unsigned long access,
                                    unsigned long share) {
  auto free = std::find_if(open_.begin(), open_.end(), [](const OpenFile& f) { return !f.used; });
  if (free == open_.end()) free = open_.insert(open_.end(), OpenFile{});
  *free = OpenFile{file, nullptr, std::move(name), access, share, true, {}};
  return static_cast<FileHandle>(free - open_.begin());
}

// A number the program never got, or one closed behind it, is an invalid
// handle to every call.
void* WindowsFileSystem::native(FileHandle handle) const {
  if (handle < 0 || static_cast<std::size_t>(handle) >= open_.size()) return INVALID_HANDLE_VALUE;
  const OpenFile& file = open_[static_cast<std::size_t>(handle)];
  return file.used && file.file != nullptr ? file.file : INVALID_HANDLE_VALUE;
}

OpenResult WindowsFileSystem::open(const std::string& path, unsigned long access,
                                   unsigned long disposition, unsigned long share) {
  std::wstring name = hostName(path);
  const HANDLE handle = ::CreateFileW(name.c_str(), access, share, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {-1, lastError()};
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    // A device name (NUL, COM1, CON) is no file to rewrite.
    ::CloseHandle(handle);
    return {-1, error::kAccessDenied};
  }
  const FileHandle entered = enter(handle, std::move(name), access, share);
  // Only a disk file gets here: it reads the same however its reads are cut.
  if ((access & GENERIC_READ) != 0) readAhead_.follow(entered);
  return {entered, 0};
}

int WindowsFileSystem::reopen(OpenFile& file) {
  readAhead_.forget();  // perhaps another file now
  const HANDLE handle = ::CreateFileW(file.name.c_str(), file.access, file.share, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastError();
  file.file = handle;
  return 0;
}

OpenResult WindowsFileSystem::openForReading(const std::string& path) {
  return open(path, GENERIC_READ, OPEN_EXISTING, kShareAll);
}

OpenResult WindowsFileSystem::openForWriting(const std::string& path) {
  return open(path, GENERIC_WRITE, OPEN_EXISTING, kShareAll);
}

std::string WindowsFileSystem::pathIn(FileHandle directory, const std::string& name) const {
  if (directory < 0 || static_cast<std::size_t>(directory) >= open_.size()) return name;
  return open_[static_cast<std::size_t>(directory)].directory + name;
}

OpenResult WindowsFileSystem::openDirectory(const std::string& path) {
  std::wstring name = directoryName(path);
  const HANDLE handle = ::CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // A directory that is missing is a path not found, whatever its name.
    const DWORD code = ::GetLastError();
    return {-1, errorNumberFor(code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code)};
  }
  const FileHandle entered = enter(handle, std::move(name), 0, kShareAll);
  open_[static_cast<std::size_t>(entered)].directory = path;
  return {entered, 0};
}

OpenResult WindowsFileSystem::openToRewrite(FileHandle directory, const std::string& name) {
  const std::string path = pathIn(directory, name);
  const OpenResult both = open(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, kShareAll);
  if (both.error == 0) return both;
  OpenResult reading = open(path, GENERIC_READ, OPEN_EXISTING, kShareAll);
  if (reading.error == 0) reading.writeError = both.error;
  return reading;
}

OpenResult WindowsFileSystem::openToRead(FileHandle directory, const std::string& name) {
  return open(pathIn(directory, name), GENERIC_READ, OPEN_EXISTING, kShareAll);
}

int WindowsFileSystem::mayWrite(FileHandle directory, const std::string& name) {
  const OpenResult opened = openForWriting(pathIn(directory, name));
  if (opened.error == 0) close(opened.handle);
  return opened.error;
}

FileStatus WindowsFileSystem::entryStatus(FileHandle directory, const std::string& name) {
  return status(pathIn(directory, name));
}

OpenResult WindowsFileSystem::createFile(FileHandle directory, const std::string& name) {
  return createFile(pathIn(directory, name));
}

OpenResult WindowsFileSystem::createFile(const std::string& path) {
  return open(path, GENERIC_WRITE, OPEN_ALWAYS, kShareAll);
}

// Shared for deletion, so an interrupt handler can remove it while it is
// being written; READ_CONTROL and WRITE_DAC to give it the original's
// access list, which its owner may always do.
OpenResult WindowsFileSystem::createExclusive(const std::string& path) {
  return open(path, GENERIC_WRITE | READ_CONTROL | WRITE_DAC, CREATE_NEW,
              FILE_SHARE_READ | FILE_SHARE_DELETE);
}

OpenResult WindowsFileSystem::createExclusiveIn(FileHandle directory, const std::string& name) {
  return createExclusive(pathIn(directory, name));
}

OpenResult WindowsFileSystem::createUnnamed(FileHandle) {
  return {-1, errorNumberFor(ERROR_INVALID_FUNCTION)};
}

int WindowsFileSystem::giveName(FileHandle, FileHandle, const std::string&) {
  return errorNumberFor(ERROR_INVALID_FUNCTION);
}

IoResult WindowsFileSystem::readAt(FileHandle handle, std::uint64_t offset, char* buffer,
                                   std::size_t size) {
  if (!readAhead_.follows(handle, size)) return readFile(handle, offset, buffer, size);
  if (readAhead_.holds(offset, size)) return readAhead_.copy(offset, buffer, size);
  const IoResult read = readFile(handle, offset, readAhead_.space(), ReadAhead::kSpan);
  return readAhead_.filled(offset, read, buffer, size);
}

IoResult WindowsFileSystem::readFile(FileHandle handle, std::uint64_t offset, char* buffer,
                                     std::size_t size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD count = 0;
  const DWORD request = size > kLargestRequest ? kLargestRequest : static_cast<DWORD>(size);
  if (!::ReadFile(native(handle), buffer, request, &count, &at)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return {0, 0};
    return {0, lastError()};
  }
  return {count, 0};
}

IoResult WindowsFileSystem::write(FileHandle handle, std::string_view bytes) {
  readAhead_.forget();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD request = left > kLargestRequest ? kLargestRequest : static_cast<DWORD>(left);
    DWORD count = 0;
    if (!::WriteFile(native(handle), bytes.data() + done, request, &count, nullptr)) {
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
  readAhead_.forget();
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(native(handle), LARGE_INTEGER{}, &position, FILE_CURRENT)) {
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
    if (!::WriteFile(native(handle), bytes.data() + done, request, &count, &at)) {
      failed = lastError();
      break;
    }
    if (count == 0) break;
    done += count;
  }
  ::SetFilePointerEx(native(handle), position, nullptr, FILE_BEGIN);
  return {done, failed};
}

int WindowsFileSystem::setLength(FileHandle handle, std::uint64_t size) {
  readAhead_.forget();
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFileInformationByHandle(native(handle), FileEndOfFileInfo, &end, sizeof end)
             ? 0
             : lastError();
}

// An allocation below the length would cut the file, so only a larger one
// is asked for; a file system without allocations sets nothing aside.
int WindowsFileSystem::reserve(FileHandle handle, std::uint64_t size) {
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(native(handle), &length)) return lastError();
  if (size <= static_cast<std::uint64_t>(length.QuadPart)) return 0;
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (::SetFileInformationByHandle(native(handle), FileAllocationInfo, &allocation,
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
  return ::FlushFileBuffers(native(handle)) ? 0 : lastError();
}

// The permission bits stand for the read-only mark, which a file that is
// replaced never has; owners are the access list's business (copyAccess).
int WindowsFileSystem::copyAttributes(FileHandle, const FileStatus&) { return 0; }

// The original by its name: the handle held may have been opened without
// the right to read its access list.
int WindowsFileSystem::copyAccess(FileHandle from, FileHandle handle) {
  if (from < 0 || static_cast<std::size_t>(from) >= open_.size()) {
    return errorNumberFor(ERROR_INVALID_HANDLE);
  }
  const std::wstring original = open_[static_cast<std::size_t>(from)].name;
  const DWORD marks = ::GetFileAttributesW(original.c_str());
  if (marks == INVALID_FILE_ATTRIBUTES) return lastError();
  // Hidden, system and read-only files are never replaced; times stay.
  const DWORD kept = marks & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE);
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(native(handle), FileBasicInfo, &basic, sizeof basic)) {
    return lastError();
  }
  PSID owner = nullptr;
  PSID group = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read = ::GetNamedSecurityInfoW(
      original.c_str(), SE_FILE_OBJECT,
      DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, &owner,
      &group, &list, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) return errorNumberFor(read);
  const std::unique_ptr<void, decltype(&::LocalFree)> held(descriptor, &::LocalFree);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!::GetSecurityDescriptorControl(descriptor, &control, &revision)) return lastError();
  // A list cut off from the folder's stays cut off; one that inherits
  // takes the folder's entries again, the same ones in the same folder.
  const DWORD inheritance = (control & SE_DACL_PROTECTED) != 0
                                ? PROTECTED_DACL_SECURITY_INFORMATION
                                : UNPROTECTED_DACL_SECURITY_INFORMATION;
  const SECURITY_DESCRIPTOR_CONTROL isProtected = control & SE_DACL_PROTECTED;
  if (!sameList(native(handle), list, isProtected)) {
    const DWORD written =
        ::SetSecurityInfo(native(handle), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | inheritance,
                          nullptr, nullptr, list, nullptr);
    if (written != ERROR_SUCCESS) return errorNumberFor(written);
    // A file system may take the list and keep another: then the file
    // cannot have it, and is rewritten in place.
    if (!sameList(native(handle), list, isProtected)) return error::kAccessDenied;
  }
  return copyOwner(native(handle), owner, group);
}

int WindowsFileSystem::close(FileHandle handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= open_.size() ||
      !open_[static_cast<std::size_t>(handle)].used) {
    return errorNumberFor(ERROR_INVALID_HANDLE);
  }
  OpenFile& file = open_[static_cast<std::size_t>(handle)];
  readAhead_.release(handle);
  const bool closed = file.file == nullptr || ::CloseHandle(file.file);
  const int result = closed ? 0 : lastError();
  if (file.lock != nullptr) {
    ::ReleaseMutex(file.lock);
    ::CloseHandle(file.lock);
  }
  file = OpenFile{};
  return result;
}

FileStatus WindowsFileSystem::statusOf(FileHandle handle) { return statusOfHandle(native(handle)); }

FileStatus WindowsFileSystem::status(const std::string& path) {
  const HANDLE handle = openToLookAt(hostName(path));
  if (handle == INVALID_HANDLE_VALUE) {
    FileStatus result;
    result.error = lastError();
    return result;
  }
  FileStatus result = statusOfHandle(handle);
  ::CloseHandle(handle);
  return result;
}

LockResult WindowsFileSystem::tryLock(FileHandle handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= open_.size() ||
      !open_[static_cast<std::size_t>(handle)].used) {
    return {LockState::kHeld, errorNumberFor(ERROR_INVALID_HANDLE)};
  }
  OpenFile& file = open_[static_cast<std::size_t>(handle)];
  if (file.lock != nullptr) return {LockState::kHeld, 0};
  if (file.file == nullptr) {
    // Closed while another run held the lock: the name again.
    if (const int reopened = reopen(file); reopened != 0) return {LockState::kHeld, reopened};
  } else {
    noteSideFiles(file.name);
  }
  FileIdentity identity;
  if (!identityOf(file.file, identity)) return {LockState::kHeld, lastError()};
  const HANDLE mutex = lockFor(identity);
  if (mutex == nullptr) return {LockState::kHeld, lastError()};
  const DWORD taken = ::WaitForSingleObject(mutex, 0);
  if (taken == WAIT_TIMEOUT) {
    ::CloseHandle(mutex);
    // The run that holds it must be able to replace the file meanwhile.
    ::CloseHandle(file.file);
    file.file = nullptr;
    return {LockState::kBusy, 0};
  }
  if (taken == WAIT_FAILED) {
    const int failed = lastError();
    ::CloseHandle(mutex);
    return {LockState::kHeld, failed};
  }
  // Taken, or left by a run that ended without giving it back.
  file.lock = mutex;
  return {LockState::kHeld, 0};
}

// Where a run of an older version was ended between its two moves, the old
// drop file stayed under the temporary name with "-OLD" added.
void WindowsFileSystem::noteSideFiles(const std::wstring& name) {
  const std::wstring directory = directoryPart(name);
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((directory + L".DROPTUNE-*-OLD").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    std::string bytes;
    WideText::toCp437(directory + found.cFileName, bytes);
    if (std::find(sideFiles_.begin(), sideFiles_.end(), bytes) == sideFiles_.end()) {
      sideFiles_.push_back(bytes);
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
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

int WindowsFileSystem::rename(FileHandle directory, const std::string& from,
                              const std::string& to) {
  return rename(pathIn(directory, from), pathIn(directory, to));
}

int WindowsFileSystem::rename(const std::string& from, const std::string& to) {
  return errorNumberFor(move_.replace(hostName(from), asSpelledOnDisk(hostName(to))));
}

bool WindowsFileSystem::readOnly(const std::wstring& to) {
  const DWORD attributes = ::GetFileAttributesW(to.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

unsigned long WindowsFileSystem::renameReplacing(const std::wstring& from, const std::wstring& to) {
  return ReplacingMove::renameOnDisk(from, to);
}

// Only the handles; the locks stay taken until the run ends.
void WindowsFileSystem::closeOwnHandles(const std::wstring& to) {
  const HANDLE target = openToLookAt(to);
  if (target == INVALID_HANDLE_VALUE) return;
  FileIdentity identity;
  const bool known = identityOf(target, identity);
  ::CloseHandle(target);
  if (!known) return;
  for (OpenFile& file : open_) {
    FileIdentity other;
    if (file.used && file.file != nullptr && identityOf(file.file, other) && other == identity) {
      ::CloseHandle(file.file);
      file.file = nullptr;
    }
  }
}

unsigned long WindowsFileSystem::moveReplacing(const std::wstring& from, const std::wstring& to) {
  return ReplacingMove::moveOnDisk(from, to);
}

bool WindowsFileSystem::heldElsewhere(const std::wstring& to) {
  return ReplacingMove::heldOnDisk(to);
}

void WindowsFileSystem::pause(unsigned long milliseconds) { ::Sleep(milliseconds); }

int WindowsFileSystem::flushDirectory(FileHandle) { return 0; }

int WindowsFileSystem::remove(const std::string& path) {
  return ::DeleteFileW(hostName(path).c_str()) ? 0 : lastError();
}

int WindowsFileSystem::removeIn(FileHandle directory, const std::string& name) {
  return remove(pathIn(directory, name));
}

int WindowsFileSystem::removeLeftovers(FileHandle) { return 0; }

std::string WindowsFileSystem::uniqueSuffix() {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++counter_) + "-" +
         std::to_string(static_cast<unsigned long long>(now.QuadPart) & 0xFFFFFFFFu);
}

std::string WindowsFileSystem::reportText(std::string_view text) const {
  std::string utf8;
  utf8.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += cp437ToUtf8(byte);
    }
  }
  return utf8;
}

bool WindowsFileSystem::endsDirectory(char c) const { return c == '\\' || c == '/' || c == ':'; }

// The host's own search, with its own wildcards; the name goes as given.
FileSystem::Search WindowsFileSystem::searchPlainFile(const std::string& pattern) {
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      ::FindFirstFileW(LongPath::of(WideText::fromCp437(pattern)).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return Search::kNothing;
  bool plain = false;
  do {
    plain = (found.dwFileAttributes & kNotPlain) == 0;
  } while (!plain && ::FindNextFileW(search, &found));
  ::FindClose(search);
  return plain ? Search::kFound : Search::kNothing;
}

}  // namespace droptune::windows
