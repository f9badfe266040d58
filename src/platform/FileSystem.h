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

struct OpenResult {
  FileHandle handle = -1;
  int error = 0;
};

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
  virtual OpenResult openForWriting(const std::string& path) = 0;
  // Whether the existing file at `path` may be opened for writing, asked
  // without opening it: 0, or the refusal openForWriting would give. By
  // default it is opened for writing and closed again.
  virtual int mayWrite(const std::string& path) {
    const OpenResult opened = openForWriting(path);
    if (opened.error == 0) close(opened.handle);
    return opened.error;
  }
  // Creates a plain file (or opens it when it appeared meanwhile) for writing.
  virtual OpenResult createFile(const std::string& path) = 0;
  // Creates a new file that must not exist yet, readable and writable by its
  // owner only.
  virtual OpenResult createExclusive(const std::string& path) = 0;
  // Creates a file without a name in `directory` ("" is the current one, else
  // it ends in "/"), readable and writable by its owner only. Nothing sees it
  // until giveName, and it is gone if the process ends first. Refused where
  // the file system has no such files.
  virtual OpenResult createUnnamed(const std::string& directory) = 0;
  // Gives the unnamed file of `handle` the name `path`, which must not exist
  // yet (75 when it does).
  virtual int giveName(FileHandle handle, const std::string& path) = 0;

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
  // Gives the file the access control list and the extended attributes of
  // the file at `from`; 75 when the file cannot take them all.
  virtual int copyAccess(const std::string& from, FileHandle handle) = 0;
  virtual int close(FileHandle handle) = 0;
  // Takes the exclusive lock of the open file, which other processes taking
  // it wait for, and holds it until the handle is closed. Waits at most
  // `waitLeft` milliseconds while another holds it, and takes the time
  // waited off `waitLeft`; 70 when that ran out. 0 without a lock where the
  // file system keeps none.
  virtual int lock(FileHandle handle, int& waitLeft) = 0;
  // The status of the open file.
  virtual FileStatus statusOf(FileHandle handle) = 0;

  virtual FileStatus status(const std::string& path) = 0;
  virtual LinkResult readLink(const std::string& path) = 0;
  // The entries of a directory ("" is the current one), without "." and "..".
  virtual int listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) = 0;
  // Replaces `to` by `from` in one step.
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // Makes the entries of `directory` (as for createUnnamed) durable, so a
  // rename in it survives a power loss.
  virtual int flushDirectory(const std::string& directory) = 0;
  virtual int remove(const std::string& path) = 0;
  // Gives the file that `existing` stands for (after following a symbolic
  // link) the further name `name`, which must not exist yet (75 when it
  // does). Refused (75) where the file system keeps one name per file, and
  // by default.
  virtual int makeLink(const std::string& existing, const std::string& name) {
    static_cast<void>(existing);
    static_cast<void>(name);
    return 75;
  }

  // A name for a sibling temporary file unlikely to collide with another
  // process's; `createExclusive` still decides.
  virtual std::string uniqueSuffix() = 0;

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
