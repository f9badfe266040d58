#include "platform/posix/PosixFileSystem.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <exception>
#include <limits>
#include <random>
#include <thread>

#include "base/ErrorNumber.h"
#include "platform/posix/ErrnoMapping.h"
#include "platform/posix/Retrying.h"

namespace droptune::posix {
namespace {

// "" is the current directory, as the core names it.
std::string hostPath(const std::string& path) { return path.empty() ? "." : path; }

DIR* openDirectory(const std::string& path) {
  for (;;) {
    DIR* dir = ::opendir(path.c_str());
    if (dir != nullptr || errno != EINTR) return dir;
  }
}

bool parentExists(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return true;
  struct stat st {};
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  return retrying([&] { return ::stat(parent.c_str(), &st); }) == 0 && S_ISDIR(st.st_mode);
}

int failure(const std::string& path) {
  const int saved = errno;
  return errorNumberFor(saved, saved != ENOENT || parentExists(path));
}

int lastError() { return errorNumberFor(errno); }

IoResult readFile(int fd, std::uint64_t offset, char* buffer, std::size_t size) {
  const ssize_t count =
      retrying([&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
  if (count < 0) return {0, lastError()};
  return {static_cast<std::size_t>(count), 0};
}

// The refusal of a call on a file just opened, which is closed again.
OpenResult closedAfter(int fd) {
  const int number = lastError();
  ::close(fd);
  return {-1, number};
}

EntryKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

FileStatus statusFrom(const struct stat& st) {
  FileStatus result;
  result.kind = kindOf(st.st_mode);
  result.mode = st.st_mode & 07777;
  result.owner = st.st_uid;
  result.group = st.st_gid;
  result.links = static_cast<unsigned>(st.st_nlink);
  result.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return result;
}

}  // namespace

// Opened non-blocking, so a FIFO in the file's place cannot hang the run;
// blocking again once open. A directory is refused as it would be on DOS.
OpenResult PosixFileSystem::openExisting(const std::string& path, int flags) {
  const int fd = retrying(
      [&] { return ::open(hostPath(path).c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
  if (fd < 0) return {-1, failure(path)};
  struct stat st {};
  if (retrying([&] { return ::fstat(fd, &st); }) != 0) return closedAfter(fd);
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return {-1, errorNumberFor(EISDIR)};
  }
  // The status flags are the ones asked for, so they are set without asking
  // the kernel first; the access mode in `flags` is not a status flag.
  if (retrying([&] { return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK); }) < 0) {
    return closedAfter(fd);
  }
  // Only a plain file reads the same however its reads are cut.
  if (flags == O_RDONLY && S_ISREG(st.st_mode)) readAhead_.follow(fd);
  return {fd, 0};
}

OpenResult PosixFileSystem::openForReading(const std::string& path) {
  return openExisting(path, O_RDONLY);
}

OpenResult PosixFileSystem::openForWriting(const std::string& path) {
  return openExisting(path, O_WRONLY);
}

int PosixFileSystem::mayWrite(const std::string& path) {
  const int asked =
      retrying([&] { return ::faccessat(AT_FDCWD, hostPath(path).c_str(), W_OK, AT_EACCESS); });
  return asked == 0 ? 0 : failure(path);
}

OpenResult PosixFileSystem::createFile(const std::string& path) {
  const int fd = retrying([&] {
    return ::open(hostPath(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  });
  if (fd < 0) return {-1, failure(path)};
  return {fd, 0};
}

OpenResult PosixFileSystem::createExclusive(const std::string& path) {
  const int fd = retrying([&] {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
  });
  if (fd < 0) return {-1, failure(path)};
  return {fd, 0};
}

// Written unnamed, a file that an interrupt or a power loss cuts short
// leaves nothing behind. It is named through /proc, so without /proc it is
// not made at all.
OpenResult PosixFileSystem::createUnnamed(const std::string& directory) {
  if (retrying([] { return ::access("/proc/self/fd", X_OK); }) != 0) return {-1, lastError()};
  const int fd = retrying(
      [&] { return ::open(hostPath(directory).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); });
  if (fd < 0) return {-1, lastError()};
  return {fd, 0};
}

int PosixFileSystem::giveName(FileHandle handle, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(handle);
  const int linked = retrying(
      [&] { return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW); });
  return linked == 0 ? 0 : failure(path);
}

IoResult PosixFileSystem::readAt(FileHandle handle, std::uint64_t offset, char* buffer,
                                 std::size_t size) {
  if (!readAhead_.follows(handle, size)) return readFile(handle, offset, buffer, size);
  if (readAhead_.holds(offset, size)) return readAhead_.copy(offset, buffer, size);
  const IoResult read = readFile(handle, offset, readAhead_.space(), ReadAhead::kSpan);
  return readAhead_.filled(offset, read, buffer, size);
}

IoResult PosixFileSystem::write(FileHandle handle, std::string_view bytes) {
  readAhead_.forget();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count =
        retrying([&] { return ::write(handle, bytes.data() + done, bytes.size() - done); });
    if (count < 0) return {done, lastError()};
    if (count == 0) break;
    done += static_cast<std::size_t>(count);
  }
  return {done, 0};
}

IoResult PosixFileSystem::writeAt(FileHandle handle, std::uint64_t offset, std::string_view bytes) {
  readAhead_.forget();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = retrying([&] {
      return ::pwrite(handle, bytes.data() + done, bytes.size() - done,
                      static_cast<off_t>(offset + done));
    });
    if (count < 0) return {done, lastError()};
    if (count == 0) break;
    done += static_cast<std::size_t>(count);
  }
  return {done, 0};
}

int PosixFileSystem::setLength(FileHandle handle, std::uint64_t size) {
  readAhead_.forget();
  const int cut = retrying([&] { return ::ftruncate(handle, static_cast<off_t>(size)); });
  return cut == 0 ? 0 : lastError();
}

// Blocks beyond the end are allocated and the length kept: a power loss
// right after leaves the file as it was, not padded with zeros.
int PosixFileSystem::reserve(FileHandle handle, std::uint64_t size) {
  if (size == 0) return 0;
  const int reserved = retrying(
      [&] { return ::fallocate(handle, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)); });
  if (reserved == 0 || errno == EOPNOTSUPP || errno == ENOSYS) return 0;
  return lastError();
}

std::uint64_t PosixFileSystem::sizeLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

int PosixFileSystem::flush(FileHandle handle) {
  if (retrying([&] { return ::fsync(handle); }) == 0 || errno == EINVAL) return 0;
  return lastError();
}

int PosixFileSystem::copyAttributes(FileHandle handle, const FileStatus& like) {
  struct stat st {};
  if (retrying([&] { return ::fstat(handle, &st); }) != 0) return lastError();
  if (st.st_uid != like.owner || st.st_gid != like.group) {
    // Giving a file away takes privilege; a group of one's own does not.
    const auto chown = [&](uid_t owner) {
      return retrying([&] { return ::fchown(handle, owner, like.group); });
    };
    if (chown(like.owner) != 0 && (st.st_uid != like.owner || chown(static_cast<uid_t>(-1)) != 0)) {
      return errorNumberFor(EPERM);
    }
  }
  if (retrying([&] { return ::fchmod(handle, like.mode & 07777); }) != 0) return lastError();
  return 0;
}

// The ACL (and with it the group's real bits, which the mode only shows as
// the mask) and the extended attributes, copied as GNU tools do; the
// attributes the system keeps for itself are left to it.
int PosixFileSystem::copyAccess(const std::string& from, FileHandle handle) {
  const int source = retrying(
      [&] { return ::open(hostPath(from).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
  if (source < 0) return failure(from);
  const bool copied =
      retrying([&] { return ::perm_copy_fd(from.c_str(), source, "", handle, nullptr); }) == 0 &&
      retrying(
          [&] { return ::attr_copy_fd(from.c_str(), source, "", handle, nullptr, nullptr); }) == 0;
  const int saved = errno;
  ::close(source);
  if (copied) return 0;
  switch (saved) {
    case ENOTSUP:  // the file system holds no such lists or attributes
    case ENOSPC:   // no room for one more attribute
    case E2BIG:
    case ERANGE:
      return errorNumberFor(EPERM);
    default:
      return errorNumberFor(saved);
  }
}

int PosixFileSystem::close(FileHandle handle) {
  readAhead_.release(handle);
  // Retrying close after EINTR could close another file; it counts as closed.
  return ::close(handle) == 0 || errno == EINTR ? 0 : lastError();
}

// flock, which holds across the whole file and goes with the handle, polled
// with a growing pause: a blocking wait could not be bounded without a timer
// signal of its own. File systems that keep no locks (or, on NFS, none on a
// file opened for reading) run without one, as before.
int PosixFileSystem::lock(FileHandle handle, int& waitLeft) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno == ENOLCK || errno == EINVAL || errno == ENOTSUP || errno == EBADF) return 0;
    if (errno != EWOULDBLOCK) return lastError();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (waited.count() >= waitLeft) {
      waitLeft = 0;
      return error::kWriteProtected;  // a lock violation, as DOS says
    }
    std::this_thread::sleep_for(std::min(pause, std::chrono::milliseconds(waitLeft) - waited));
    pause = std::min(pause * 2, std::chrono::milliseconds(16));
  }
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  waitLeft = std::max(0, waitLeft - static_cast<int>(waited.count()));
  return 0;
}

FileStatus PosixFileSystem::status(const std::string& path) {
  struct stat st {};
  if (retrying([&] { return ::stat(hostPath(path).c_str(), &st); }) != 0) {
    FileStatus result;
    result.error = failure(path);
    return result;
  }
  return statusFrom(st);
}

FileStatus PosixFileSystem::statusOf(FileHandle handle) {
  struct stat st {};
  if (retrying([&] { return ::fstat(handle, &st); }) != 0) {
    FileStatus result;
    result.error = lastError();
    return result;
  }
  return statusFrom(st);
}

LinkResult PosixFileSystem::readLink(const std::string& path) {
  struct stat st {};
  if (retrying([&] { return ::lstat(hostPath(path).c_str(), &st); }) != 0) {
    if (errno == ENOENT) return {};
    return {false, "", failure(path)};
  }
  if (!S_ISLNK(st.st_mode)) return {};
  std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
  const ssize_t length =
      retrying([&] { return ::readlink(path.c_str(), target.data(), target.size()); });
  if (length < 0) return {false, "", lastError()};
  target.resize(static_cast<std::size_t>(length));
  return {true, target, 0};
}

int PosixFileSystem::listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) {
  DIR* dir = openDirectory(hostPath(path));
  if (dir == nullptr) return failure(path);
  const int dirFd = ::dirfd(dir);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr && errno == EINTR) continue;  // the same block is read again
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    const bool known = retrying([&] { return ::fstatat(dirFd, entry->d_name, &st, 0); }) == 0;
    entries.push_back({name, known ? kindOf(st.st_mode) : EntryKind::kOther});
  }
  const int number = errno == 0 ? 0 : lastError();
  ::closedir(dir);  // only read: a failing close loses nothing
  return number;
}

int PosixFileSystem::rename(const std::string& from, const std::string& to) {
  return retrying([&] { return ::rename(from.c_str(), to.c_str()); }) == 0 ? 0 : failure(to);
}

int PosixFileSystem::flushDirectory(const std::string& directory) {
  const int fd = retrying(
      [&] { return ::open(hostPath(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  // A directory one may write and search but not read cannot be flushed by
  // this user; the rename in it stands as it did before flushes were made.
  if (fd < 0) return errno == EACCES || errno == EPERM ? 0 : failure(directory);
  // EINVAL: a file system that keeps its directories durable by itself. Any
  // other refusal comes after the rename: a device error with the new file
  // in place, whatever the kernel called it.
  const int number =
      retrying([&] { return ::fsync(fd); }) == 0 || errno == EINVAL ? 0 : errorNumberFor(EIO);
  ::close(fd);
  return number;
}

int PosixFileSystem::remove(const std::string& path) {
  return retrying([&] { return ::unlink(path.c_str()); }) == 0 ? 0 : failure(path);
}

int PosixFileSystem::makeLink(const std::string& existing, const std::string& name) {
  const int made = retrying([&] {
    return ::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
  });
  return made == 0 ? 0 : failure(name);
}

std::string PosixFileSystem::uniqueSuffix() {
  unsigned salt = 0;
  try {
    salt = std::random_device()();
  } catch (const std::exception&) {
    salt = static_cast<unsigned>(::time(nullptr));  // the pid keeps it apart from others
  }
  return std::to_string(::getpid()) + "-" + std::to_string(++counter_) + "-" + std::to_string(salt);
}

}  // namespace droptune::posix
