#pragma once
// An in-memory file system for the core's tests. It keeps a typed history of
// the calls made and a count per operation, and can be told to fail a call
// of an operation (the Nth write, the first rename, every flush) or the Nth
// call of all, to take fewer bytes than a write hands it, and to cap the size
// of reads. Directories list their entries in reverse byte order. Paths are
// relative to one current directory; "/" separates directories.
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"

namespace droptune::testing {

// One operation of the FileSystem interface each.
enum class Op {
  kOpenForReading,
  kOpenDirectory,
  kOpenToRewrite,
  kEntryStatus,
  kCreateFile,
  kCreateExclusive,
  kCreateUnnamed,
  kGiveName,
  kReadAt,
  kWrite,
  kWriteAt,
  kSetLength,
  kReserve,
  kFlush,
  kCopyAttributes,
  kCopyAccess,
  kClose,
  kTryLock,
  kStatusOf,
  kStatus,
  kReadLink,
  kListDirectory,
  kRename,
  kFlushDirectory,
  kRemove,
  kMayWrite,
  kOpenToRead,
  kRemoveLeftovers,
};

// The operation's name as the interface spells it ("readAt").
std::string_view opName(Op op);

struct Call {
  Op op;
  // The path or directory the call names (a name in a directory held open as
  // that directory's path and the name), "" for a handle.
  std::string path;
  std::string to;  // what a rename replaces
  bool operator==(const Call&) const = default;
};

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem();

  // Set-up; none of these counts as a call.
  void addFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);
  void addDirectory(const std::string& path);
  void addLink(const std::string& path, const std::string& target);
  void setReadOnlyDirectory(const std::string& path, bool readOnly = true);
  // The access control list and extended attributes of a file, as one text;
  // `takeable` false: a new file cannot be given them (copyAccess gives 75).
  void setAccess(const std::string& path, const std::string& access, bool takeable = true);
  // Another process holds the lock of the file at `path` for longer than
  // any wait.
  void holdLockElsewhere(const std::string& path) { lockedElsewhere_.insert(normal(path)); }
  // While a run waits for the lock of the file at `path`, another one
  // renames `bytes` over it, then lets go of the lock.
  void replaceWhileWaitingForLock(const std::string& path, const std::string& bytes) {
    replacedWhileWaiting_[normal(path)] = bytes;
  }
  // A file system that keeps no locks: every try finds none to be had.
  void withoutLocks() { locks_ = false; }
  // Called at the start of every call, before it counts or fails: a test
  // can change the files there as another process would (addFile, addLink,
  // replace) at the very call it chooses.
  void onCall(std::function<void(const Call&)> hook) { onCall_ = std::move(hook); }
  // Another process puts `bytes` under `path` by a rename, as a new file.
  void replace(const std::string& path, const std::string& bytes);
  // Another process writes the file at `path` in place, without its lock.
  void writeElsewhere(const std::string& path, const std::string& bytes);
  // A temporary file at `path` (".droptune-" and a suffix) left by a
  // process that has ended, or by one that still runs.
  void addLeftover(const std::string& path, bool ownerEnded) {
    addFile(path, "part of a new drop file");
    if (ownerEnded) endedOwners_.insert(normal(path));
  }
  // A file system without unnamed files: createUnnamed is refused.
  void withoutUnnamedFiles() { unnamedFiles_ = false; }

  // Failure injection, counted from construction, 1-based. A call of `op`
  // returns `error`: the `nth` one, the next one, or every one.
  void failNth(Op op, int nth, int error);
  void failNext(Op op, int error) { failNth(op, count(op) + 1, error); }
  void failEvery(Op op, int error) { everyFailure_[op] = error; }
  // The `nth` write takes at most `count` bytes.
  void shortWrite(int nth, std::size_t count) { shortWrites_[nth] = count; }
  // Call number `call` of all returns `error`, or takes `count` bytes when it
  // is a write: for sweeping over every call of a run.
  void failCall(int call, int error) { callFailures_[call] = error; }
  void shortWriteOnCall(int call, std::size_t count) { shortCalls_[call] = count; }
  void capReads(std::size_t size) { readCap_ = size; }
  // A file-size limit: no file grows past `size` bytes (sizeLimit says so).
  void limitFileSize(std::size_t size) { sizeLimit_ = size; }
  // The disk holds `bytes` in all: every file's content or the room set
  // aside for it, whichever is more.
  void limitRoom(std::size_t bytes) { room_ = bytes; }

  // Inspection.
  bool exists(const std::string& path) const;
  std::string contents(const std::string& path) const;
  unsigned mode(const std::string& path) const;
  std::string access(const std::string& path) const;
  std::vector<std::string> files() const;
  int openCount() const { return static_cast<int>(open_.size()); }
  int maxOpenAtOnce() const { return maxOpen_; }
  int callCount() const { return static_cast<int>(history_.size()); }
  int count(Op op) const;
  const std::vector<Call>& history() const { return history_; }
  // Whether a handle of this file system holds the lock of the file `path`
  // stands for now.
  bool lockHeld(const std::string& path) const;

  OpenResult openForReading(const std::string& path) override;
  OpenResult openDirectory(const std::string& path) override;
  OpenResult openToRewrite(FileHandle directory, const std::string& name) override;
  FileStatus entryStatus(FileHandle directory, const std::string& name) override;
  OpenResult createFile(FileHandle directory, const std::string& name) override;
  OpenResult openToRead(FileHandle directory, const std::string& name) override;
  int mayWrite(FileHandle directory, const std::string& name) override;
  OpenResult createExclusive(const std::string& path) override;
  OpenResult createExclusiveIn(FileHandle directory, const std::string& name) override;
  OpenResult createUnnamed(FileHandle directory) override;
  int giveName(FileHandle handle, FileHandle directory, const std::string& name) override;
  IoResult readAt(FileHandle handle, std::uint64_t offset, char* buffer, std::size_t size) override;
  IoResult write(FileHandle handle, std::string_view bytes) override;
  IoResult writeAt(FileHandle handle, std::uint64_t offset, std::string_view bytes) override;
  int setLength(FileHandle handle, std::uint64_t size) override;
  int reserve(FileHandle handle, std::uint64_t size) override;
  std::uint64_t sizeLimit() override { return sizeLimit_; }
  int flush(FileHandle handle) override;
  int copyAttributes(FileHandle handle, const FileStatus& like) override;
  int copyAccess(FileHandle from, FileHandle to) override;
  int close(FileHandle handle) override;
  LockResult tryLock(FileHandle handle) override;
  FileStatus statusOf(FileHandle handle) override;
  FileStatus status(const std::string& path) override;
  LinkResult readLink(const std::string& path) override;
  int listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) override;
  int rename(FileHandle directory, const std::string& from, const std::string& to) override;
  int flushDirectory(FileHandle directory) override;
  int remove(const std::string& path) override;
  int removeIn(FileHandle directory, const std::string& name) override;
  int removeLeftovers(FileHandle directory) override;
  std::string uniqueSuffix() override;

 private:
  struct File {
    std::string bytes;
    unsigned mode = 0644;
    std::string access = {};
    bool accessTakeable = true;
    std::uint64_t id = 0;      // set when the file is made
    std::size_t reserved = 0;  // room set aside
    std::int64_t changes = 0;  // its change time: a count of changes
  };
  struct OpenFile {
    std::string path;
    bool writable = false;
    bool readable = false;
    bool directory = false;
    std::size_t position = 0;
    bool unnamed = false;  // held under a name no listing shows
    std::uint64_t id = 0;  // of the file opened, whatever the path names since
  };

  // Counts the call and gives the injected error for it, if any.
  std::optional<int> begin(Op op, const std::string& path = {}, const std::string& to = {});
  static std::string normal(std::string path);
  IoResult put(const std::string& path, std::size_t offset, std::string_view bytes);
  std::size_t capacityOf(const File& file) const;
  File& made(const std::string& path, File file);
  std::string follow(const std::string& path) const;
  int missing(const std::string& path) const;
  bool directoryWritable(const std::string& path) const;
  OpenResult openHandle(const std::string& path, bool writable, bool readable = false);
  OpenFile* handleFor(FileHandle handle);
  // The path of `name` in the directory `directory` holds open; nullopt for
  // a handle that holds none.
  std::optional<std::string> pathIn(FileHandle directory, const std::string& name);
  void changed(const std::string& path);
  OpenResult createNew(const std::string& real);
  int removeEntry(const std::string& real);

  std::map<std::string, File> files_;
  std::set<std::string> directories_;
  std::set<std::string> readOnlyDirectories_;
  std::map<std::string, std::string> links_;
  std::map<FileHandle, OpenFile> open_;
  std::map<std::pair<Op, int>, int> nthFailures_;
  std::map<Op, int> everyFailure_;
  std::map<int, int> callFailures_;
  std::map<int, std::size_t> shortWrites_;
  std::map<int, std::size_t> shortCalls_;
  std::map<Op, int> counts_;
  std::vector<Call> history_;
  std::size_t readCap_ = 0;
  std::size_t sizeLimit_ = std::numeric_limits<std::size_t>::max();
  std::optional<std::size_t> room_;
  int nextHandle_ = 3;
  int maxOpen_ = 0;
  int suffix_ = 0;
  bool unnamedFiles_ = true;
  std::uint64_t nextId_ = 1;
  std::set<std::string> lockedElsewhere_;
  std::map<std::string, std::string> replacedWhileWaiting_;
  bool locks_ = true;
  std::set<std::string> endedOwners_;                // leftovers whose process has ended
  std::map<std::uint64_t, FileHandle> lockHolders_;  // file id to the handle holding its lock
  std::function<void(const Call&)> onCall_;
  std::int64_t clock_ = 0;  // counts changes, for change times
};

}  // namespace droptune::testing
