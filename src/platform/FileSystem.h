#pragma once
// The host file system as the core sees it: primitives only, each returning a
// plain value with an error number (0 on success) already mapped to the
// program's numbers. Conveniences built on these (case-folded lookup, the
// wildcard search, the safe replacement of a file) live in the core so they
// run the same on the in-memory fake and on the disk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace droptune {

using FileHandle = int;

struct IoResult {
  std::size_t count = 0;
  int error = 0;
};

enum class EntryKind { kFile, kDirectory, kOther };

struct DirectoryEntry {
  std::string name;
  EntryKind kind = EntryKind::kOther;  // after following a symbolic link
};

// Which file a name or a handle stands for: the same two numbers are the
// same file.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;

  bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
  EntryKind kind = EntryKind::kOther;  // after following a symbolic link
  unsigned mode = 0;                   // permission bits
  unsigned owner = 0;
  unsigned group = 0;
  unsigned links = 1;  // hard links to the file
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t changed = 0;  // the last change of content or status, in ns
  int error = 0;
};

struct OpenResult {
  OpenResult(FileHandle opened = -1, int refusal = 0, int writeRefusal = 0)
      : handle(opened), error(refusal), writeError(writeRefusal) {}

  FileHandle handle = -1;
  int error = 0;
  // openToRewrite: 0 when the handle writes too, else why it only reads.
  int writeError = 0;
  // openForReading: the file's status as it was opened, where the host had
  // it without asking again (statusKnown).
  bool statusKnown = false;
  FileStatus status;
};

// What a try for the exclusive lock of an open file found.
enum class LockState {
  kHeld,         // taken: other processes asking for it are refused
  kBusy,         // another process holds it
  kUnavailable,  // the file system keeps no lock of any kind for this file
};

struct LockResult {
  LockState state = LockState::kHeld;
  int error = 0;
};

struct LinkResult {
  bool isLink = false;
  std::string target;  // as stored in the link, when isLink
  int error = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file; 53 when it does not exist, 76 when a directory on
  // the way does not, 75 for a directory or no access.
  virtual OpenResult openForReading(const std::string& path) = 0;

  // A directory ("" is the current one) held open: the calls below that take
  // its handle name their entries in it, wherever its path leads meanwhile.
  virtual OpenResult openDirectory(const std::string& path) = 0;
  // Opens the existing plain file `name` in `directory` without following a
  // symbolic link there, for reading and writing; where it may not be
  // written, for reading only, with the refusal in writeError. Errors as
  // for openForReading.
  virtual OpenResult openToRewrite(FileHandle directory, const std::string& name) = 0;
  // The entry `name` of `directory` itself, a symbolic link not followed:
  // whether it still stands for a file held open.
  virtual FileStatus entryStatus(FileHandle directory, const std::string& name) = 0;
  // The same open for reading only, for a run that writes nothing.
  virtual OpenResult openToRead(FileHandle directory, const std::string& name) = 0;
  // Whether the existing file `name` in `directory` may be opened for
  // writing, asked without opening it: 0, or the refusal such an open would
  // give.
  virtual int mayWrite(FileHandle directory, const std::string& name) = 0;
  // Creates the plain file `name` in `directory` (or opens it when it
  // appeared meanwhile) for writing.
  virtual OpenResult createFile(FileHandle directory, const std::string& name) = 0;
  // Creates a new file that must not exist yet, readable and writable by its
  // owner only.
  virtual OpenResult createExclusive(const std::string& path) = 0;
  // The same for the entry `name` of `directory`.
  virtual OpenResult createExclusiveIn(FileHandle directory, const std::string& name) = 0;
  // Creates a file without a name in `directory`, readable and writable by
  // its owner only. Nothing sees it until giveName, and it is gone if the
  // process ends first. Refused where the file system has no such files.
  virtual OpenResult createUnnamed(FileHandle directory) = 0;
  // Gives the unnamed file of `handle` the name `name` in `directory`, which
  // must not exist yet (75 when it does).
  virtual int giveName(FileHandle handle, FileHandle directory, const std::string& name) = 0;

  // Reads up to `size` bytes at `offset`; a count of 0 is the end of the file.
  virtual IoResult readAt(FileHandle handle, std::uint64_t offset, char* buffer,
                          std::size_t size) = 0;
  // Writes at the current position; the count is what the file system took.
  virtual IoResult write(FileHandle handle, std::string_view bytes) = 0;
  // Writes at `offset`, the position unchanged; the count as for write.
  virtual IoResult writeAt(FileHandle handle, std::uint64_t offset, std::string_view bytes) = 0;
  // Cuts or extends the file to `size` bytes.
  virtual int setLength(FileHandle handle, std::uint64_t size) = 0;
  // Sets room aside on the disk for the file to hold `size` bytes, leaving
  // its length and content as they are, so that writing up to that size
  // cannot run out of room; 61 when there is not that much room. 0 without
  // setting anything aside where the file system cannot.
  virtual int reserve(FileHandle handle, std::uint64_t size) = 0;
  // The largest size a file may grow to in this process (a file-size
  // limit), the largest number there is when there is no limit.
  virtual std::uint64_t sizeLimit() = 0;
  // Makes the written bytes durable.
  virtual int flush(FileHandle handle) = 0;
  // Gives the file the permission bits, owner and group of `like`; 75 when
  // the owner or group cannot be given.
  virtual int copyAttributes(FileHandle handle, const FileStatus& like) = 0;
  // Gives the file `to` the access control list and the extended attributes
  // of the open file `from`; 75 when the file cannot take them all.
  virtual int copyAccess(FileHandle from, FileHandle to) = 0;
  virtual int close(FileHandle handle) = 0;
  // Tries once for the exclusive lock of the open file, held until the
  // handle is closed. Where one kind of lock is kept for a file opened only
  // for reading, it may be a lock that excludes writers only.
  virtual LockResult tryLock(FileHandle handle) = 0;
  // As tryLock, on a handle that only reads standing in for one that could
  // write: busy also where the lock held elsewhere keeps out writers only.
  virtual LockResult tryLockAsWriter(FileHandle handle) { return tryLock(handle); }
  // Who holds the lock of the open file, in words ("process 1234 (sbbs)"),
  // where the host can tell; "" where it cannot.
  virtual std::string lockHolder(FileHandle handle) {
    static_cast<void>(handle);
    return {};
  }
  // The status of the open file. What was read of it before may not be what
  // it holds now: a host that reads ahead reads it afresh after this.
  virtual FileStatus statusOf(FileHandle handle) = 0;

  virtual FileStatus status(const std::string& path) = 0;
  virtual LinkResult readLink(const std::string& path) = 0;
  // The entries of a directory ("" is the current one), without "." and "..".
  virtual int listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) = 0;
  // Replaces the entry `to` of `directory` by its entry `from` in one step.
  virtual int rename(FileHandle directory, const std::string& from, const std::string& to) = 0;
  // Makes the entries of `directory` durable, so a rename in it survives a
  // power loss. 72 for any failure but a directory this user may not read.
  virtual int flushDirectory(FileHandle directory) = 0;
  virtual int remove(const std::string& path) = 0;
  // The same for the entry `name` of `directory`.
  virtual int removeIn(FileHandle directory, const std::string& name) = 0;
  // Gives the file that `existing` stands for (after following a symbolic
  // link) the further name `name`, which must not exist yet (75 when it
  // does). Refused (75) where the file system keeps one name per file, and
  // by default.
  virtual int makeLink(const std::string& existing, const std::string& name) {
    static_cast<void>(existing);
    static_cast<void>(name);
    return 75;
  }

  // Removes from `directory` the temporary files (".droptune-" and a
  // uniqueSuffix) that a process which no longer runs left there, killed
  // between naming one and renaming it. Only files it can tell were left so
  // go; 0, or the first refusal, which changes nothing for the run.
  virtual int removeLeftovers(FileHandle directory) = 0;
  // A name for a sibling temporary file unlikely to collide with another
  // process's; `createExclusive` still decides.
  virtual std::string uniqueSuffix() = 0;

  // `text`, whose names are spelt as this host's names are (CP437 on
  // Windows), as UTF-8 for a report line; unchanged where names are bytes.
  virtual std::string reportText(std::string_view text) const { return std::string(text); }

  // Whether `c` ends the directory part of a path on this host.
  virtual bool endsDirectory(char c) const { return c == '/'; }

  // The existence check on a host that has a search of its own, with its
  // own wildcards and entry marks: whether a plain file (not hidden, system,
  // a directory or a volume label) matches `pattern`. kByListing leaves the
  // search to the core, over listDirectory.
  enum class Search { kFound, kNothing, kByListing };
  virtual Search searchPlainFile(const std::string& pattern) {
    static_cast<void>(pattern);
    return Search::kByListing;
  }
};

}  // namespace droptune
