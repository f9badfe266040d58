#include "platform/posix/PosixFileSystem.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <limits>
#include <string_view>

#include "base/ErrorNumber.h"
#include "platform/posix/ErrnoMapping.h"
#include "platform/posix/LockHolder.h"
#include "platform/posix/Retrying.h"

namespace droptune::posix {
namespace {

// "" is the current directory, as the core names it.
std::string hostPath(const std::string& path) { return path.empty() ? "." : path; }

DIR* openListing(const std::string& path) {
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
  result.size = static_cast<std::uint64_t>(st.st_size);
  result.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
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
  // A plain file never blocks; anything else reads blocking again. The
  // status flags are the ones asked for, so they are set without asking the
  // kernel first; the access mode in `flags` is not a status flag.
  if (!S_ISREG(st.st_mode) &&
      retrying([&] { return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK); }) < 0) {
    return closedAfter(fd);
  }
  // Only a plain file reads the same however its reads are cut.
  if (flags == O_RDONLY && S_ISREG(st.st_mode)) readAhead_.follow(fd);
  OpenResult opened{fd, 0};
  opened.statusKnown = true;
  opened.status = statusFrom(st);
  return opened;
}

OpenResult PosixFileSystem::openForReading(const std::string& path) {
  return openExisting(path, O_RDONLY);
}

// Searched and read where this user may; where it may only be searched, held
// by its place alone (nothing then flushes it, as before).
OpenResult PosixFileSystem::openDirectory(const std::string& path) {
  const std::string host = hostPath(path);
  int fd = retrying([&] { return ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0 && (errno == EACCES || errno == EPERM)) {
    fd = retrying([&] { return ::open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  }
  if (fd < 0) return {-1, errorNumberFor(errno, false)};
  return {fd, 0};
}

// Opened non-blocking, so a FIFO put in the file's place cannot hang the
// run; what is not a plain file is refused by the caller after its status.
OpenResult PosixFileSystem::openToRewrite(FileHandle directory, const std::string& name) {
  constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = retrying([&] { return ::openat(directory, name.c_str(), O_RDWR | kFlags); });
  int writeError = 0;
  if (fd < 0) {
    const int refused = errno;
    if (refused == EISDIR) return {-1, errorNumberFor(EISDIR)};
    if (refused != EACCES && refused != EPERM && refused != EROFS && refused != ETXTBSY) {
      return {-1, errorNumberFor(refused, true)};
    }
    fd = retrying([&] { return ::openat(directory, name.c_str(), O_RDONLY | kFlags); });
    if (fd < 0) return {-1, errorNumberFor(errno, true)};
    writeError = errorNumberFor(refused);
  }
  readAhead_.follow(fd);
  return {fd, 0, writeError};
}

// For a run that writes nothing: read only, a link not followed either.
OpenResult PosixFileSystem::openToRead(FileHandle directory, const std::string& name) {
  const int fd = retrying([&] {
    return ::openat(directory, name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  });
  if (fd < 0) return {-1, errorNumberFor(errno, true)};
  readAhead_.follow(fd);
  return {fd, 0};
}

// By the effective user's rights, as an open would be judged.
int PosixFileSystem::mayWrite(FileHandle directory, const std::string& name) {
  const int asked =
      retrying([&] { return ::faccessat(directory, name.c_str(), W_OK, AT_EACCESS); });
  return asked == 0 ? 0 : errorNumberFor(errno, true);
}

FileStatus PosixFileSystem::entryStatus(FileHandle directory, const std::string& name) {
  struct stat st {};
  if (retrying([&] { return ::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) != 0) {
    FileStatus result;
    result.error = errorNumberFor(errno, true);
    return result;
  }
  return statusFrom(st);
}

OpenResult PosixFileSystem::createFile(FileHandle directory, const std::string& name) {
  const int fd = retrying([&] {
    return ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                    0666);
  });
  // Nothing is missing but the directory itself, removed while held.
  if (fd < 0) return {-1, errorNumberFor(errno, false)};
  return {fd, 0};
}

OpenResult PosixFileSystem::createExclusive(const std::string& path) {
  const int fd = retrying([&] {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
  });
  if (fd < 0) return {-1, failure(path)};
  return {fd, 0};
}

OpenResult PosixFileSystem::createExclusiveIn(FileHandle directory, const std::string& name) {
  const int fd = retrying([&] {
    return ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                    0600);
  });
  if (fd < 0) return {-1, errorNumberFor(errno, false)};
  return {fd, 0};
}

// Written unnamed, a file that an interrupt or a power loss cuts short
// leaves nothing behind. It is named through /proc, so without /proc it is
// not made at all.
OpenResult PosixFileSystem::createUnnamed(FileHandle directory) {
  if (retrying([] { return ::access("/proc/self/fd", X_OK); }) != 0) return {-1, lastError()};
  const int fd =
      retrying([&] { return ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); });
  if (fd < 0) return {-1, lastError()};
  return {fd, 0};
}

int PosixFileSystem::giveName(FileHandle handle, FileHandle directory, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(handle);
  const int linked = retrying(
      [&] { return ::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW); });
  return linked == 0 ? 0 : errorNumberFor(errno, false);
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
// An access list beyond the permission bits, and extended attributes, are
// copied only where the original has them: most files have neither, and
// the bits are copyAttributes' already.
int PosixFileSystem::copyAccess(FileHandle from, FileHandle to) {
  const ssize_t list =
      retrying([&] { return ::fgetxattr(from, "system.posix_acl_access", nullptr, 0); });
  if (list < 0 && errno != ENODATA && errno != ENOTSUP) return lastError();
  const ssize_t names = retrying([&] { return ::flistxattr(from, nullptr, 0); });
  if (names < 0 && errno != ENOTSUP) return lastError();
  const bool copied =
      (list <= 0 || retrying([&] { return ::perm_copy_fd("", from, "", to, nullptr); }) == 0) &&
      (names <= 0 ||
       retrying([&] { return ::attr_copy_fd("", from, "", to, nullptr, nullptr); }) == 0);
  if (copied) return 0;
  switch (errno) {
    case ENOTSUP:  // the file system holds no such lists or attributes
    case ENOSPC:   // no room for one more attribute
    case E2BIG:
    case ERANGE:
      return errorNumberFor(EPERM);
    default:
      return lastError();
  }
}

int PosixFileSystem::close(FileHandle handle) {
  readAhead_.release(handle);
  // Retrying close after EINTR could close another file; it counts as closed.
  return ::close(handle) == 0 || errno == EINTR ? 0 : lastError();
}

namespace {

// A file system that keeps no lock of this kind (or, on NFS, no flock on a
// file opened only for reading).
bool noLockHere(int number) {
  return number == ENOLCK || number == EINVAL || number == ENOTSUP || number == EOPNOTSUPP ||
         number == EBADF;
}

}  // namespace

// Two kinds at once, each across the whole file and going with the open
// file, not the process: flock, and the fcntl lock that lockf users and NFS
// see. Programs using either kind then wait for the run. Where the handle
// only reads, the fcntl lock can only keep writers out.
LockResult PosixFileSystem::tryLock(FileHandle handle) {
  const bool flocked = retrying([&] { return ::flock(handle, LOCK_EX | LOCK_NB); }) == 0;
  if (!flocked && errno == EWOULDBLOCK) return {LockState::kBusy, 0};
  if (!flocked && !noLockHere(errno)) return {LockState::kHeld, lastError()};
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // from 0 to past any end
  int ranged = retrying([&] { return ::fcntl(handle, F_OFD_SETLK, &whole); });
  if (ranged != 0 && errno == EBADF) {
    whole.l_type = F_RDLCK;
    ranged = retrying([&] { return ::fcntl(handle, F_OFD_SETLK, &whole); });
  }
  if (ranged == 0) return {LockState::kHeld, 0};
  if (errno == EAGAIN || errno == EACCES) {
    // Held elsewhere: the flock goes too, so a process holding the other
    // kind and waiting for this one is not shut out for the whole wait.
    if (flocked) ::flock(handle, LOCK_UN);
    return {LockState::kBusy, 0};
  }
  if (noLockHere(errno)) return {flocked ? LockState::kHeld : LockState::kUnavailable, 0};
  return {LockState::kHeld, lastError()};
}

// A read lock held elsewhere lets this reader's lock be had, but not a
// writer's: the lock is let go again and the try counts as refused.
LockResult PosixFileSystem::tryLockAsWriter(FileHandle handle) {
  const LockResult tried = tryLock(handle);
  if (tried.state != LockState::kHeld || tried.error != 0) return tried;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (retrying([&] { return ::fcntl(handle, F_OFD_GETLK, &probe); }) != 0 ||
      probe.l_type == F_UNLCK) {
    return tried;
  }
  struct flock none {};
  none.l_type = F_UNLCK;
  none.l_whence = SEEK_SET;
  ::fcntl(handle, F_OFD_SETLK, &none);
  ::flock(handle, LOCK_UN);
  return {LockState::kBusy, 0};
}

std::string PosixFileSystem::lockHolder(FileHandle handle) { return lockHolderOf(handle); }

FileStatus PosixFileSystem::status(const std::string& path) {
  struct stat st {};
  if (retrying([&] { return ::stat(hostPath(path).c_str(), &st); }) != 0) {
    FileStatus result;
    result.error = failure(path);
    return result;
  }
  return statusFrom(st);
}

// Asked when the file may have changed: bytes read ahead are not trusted
// past it.
FileStatus PosixFileSystem::statusOf(FileHandle handle) {
  if (readAhead_.follows(handle, 0)) readAhead_.forget();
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
  DIR* dir = openListing(hostPath(path));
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

int PosixFileSystem::rename(FileHandle directory, const std::string& from, const std::string& to) {
  const int renamed =
      retrying([&] { return ::renameat(directory, from.c_str(), directory, to.c_str()); });
  return renamed == 0 ? 0 : errorNumberFor(errno, true);
}

// Comes after the rename: every refusal is a device error with the new file
// in place, whatever the kernel called it. EINVAL: a file system that keeps
// its directories durable by itself; EBADF: a directory this user may
// search but not read, which it cannot flush, so the rename stands as it
// did before flushes were made.
int PosixFileSystem::flushDirectory(FileHandle directory) {
  if (retrying([&] { return ::fsync(directory); }) == 0 || errno == EINVAL || errno == EBADF) {
    return 0;
  }
  return errorNumberFor(EIO);
}

int PosixFileSystem::remove(const std::string& path) {
  return retrying([&] { return ::unlink(path.c_str()); }) == 0 ? 0 : failure(path);
}

int PosixFileSystem::removeIn(FileHandle directory, const std::string& name) {
  const int removed = retrying([&] { return ::unlinkat(directory, name.c_str(), 0); });
  return removed == 0 ? 0 : errorNumberFor(errno, true);
}

int PosixFileSystem::makeLink(const std::string& existing, const std::string& name) {
  const int made = retrying([&] {
    return ::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
  });
  return made == 0 ? 0 : failure(name);
}

// Listed through the directory's own handle, whose position nothing else
// uses; one that may only be searched (O_PATH) keeps them.
int PosixFileSystem::removeLeftovers(FileHandle directory) {
  constexpr std::string_view kPrefix = ".droptune-";
  // Some 60 entries a call: a node's folder in one or two, and the frame
  // stays within the stack pages a run touches anyway (8 KiB cost two page
  // faults a run).
  alignas(dirent64) char entries[2048];
  int number = 0;
  for (;;) {
    const ssize_t listed =
        retrying([&] { return ::getdents64(directory, entries, sizeof entries); });
    if (listed <= 0) return listed < 0 && number == 0 ? lastError() : number;
    for (ssize_t at = 0; at < listed;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (!name.starts_with(kPrefix)) continue;
      // The pid is the suffix's first part; a pid in use now, whoever has
      // it, keeps the file.
      const std::string_view rest = name.substr(kPrefix.size());
      pid_t owner = 0;
      const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), owner);
      if (parsed.ec != std::errc() || parsed.ptr == rest.data() || *parsed.ptr != '-' ||
          owner <= 0 || ::kill(owner, 0) == 0 || errno != ESRCH) {
        continue;
      }
      if (retrying([&] { return ::unlinkat(directory, entry->d_name, 0); }) != 0 && number == 0) {
        number = lastError();
      }
    }
  }
}

std::string PosixFileSystem::uniqueSuffix() {
  // From the kernel in one call: std::random_device first asks the
  // processor what it offers, which in a virtual machine traps to the host.
  unsigned salt = 0;
  if (::getrandom(&salt, sizeof salt, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof salt)) {
    salt = static_cast<unsigned>(::time(nullptr));  // the pid keeps it apart from others
  }
  return std::to_string(::getpid()) + "-" + std::to_string(++counter_) + "-" + std::to_string(salt);
}

}  // namespace droptune::posix
