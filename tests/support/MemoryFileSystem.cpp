/*
 * Keeps a file system in maps keyed by normalised path, so tests can run file code without a disk
 * and inject errors, short writes, full disks and rival locks. Service calls pass through begin,
 * which runs the hook, records the call and may end it with an injected error. Opening gives a
 * handle that stands for a path plus the identity the file had then; reads and writes go by the
 * path, locks by the identity. Calls that take a directory handle need one from openDirectory and
 * join names to its path through pathIn.
 */
#include "support/MemoryFileSystem.h"

#include <algorithm>
#include <limits>

#include "base/ErrorNumber.h"

namespace droptune::testing {
namespace {

std::string parentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Where an unnamed file is kept: a key no path can be.
std::string unnamedKey(int handle) { return "\x01unnamed " + std::to_string(handle); }
bool isUnnamed(const std::string& key) { return key.starts_with('\x01'); }

std::string nameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Indexed by the enumerator's value, so the table must follow the order of Op; a name left out
// would shift those after it and make the last one read past the end.
std::string_view opName(Op op) {
  static constexpr std::string_view kNames[] = {
      "openForReading",  "openDirectory", "openToRewrite",   "entryStatus",    "createFile",
      "createExclusive", "createUnnamed", "giveName",        "readAt",         "write",
      "writeAt",         "setLength",     "reserve",         "flush",          "copyAttributes",
      "copyAccess",      "close",         "tryLock",         "statusOf",       "status",
      "readLink",        "listDirectory", "rename",          "flushDirectory", "remove",
      "mayWrite",        "openToRead",    "removeLeftovers",
  };
  return kNames[static_cast<int>(op)];
}

// The empty path is the current directory; it exists from the start, so bare names have a known
// parent.
MemoryFileSystem::MemoryFileSystem() { directories_.insert(""); }

// Gives a path one spelling, since the maps compare keys byte for byte: "./a/b//" becomes "a/b",
// and "." or "./" becomes "". A lone "/" stays, and ".." is not resolved.
std::string MemoryFileSystem::normal(std::string path) {
  while (path.starts_with("./")) path.erase(0, 2);
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  return path == "." ? "" : path;
}

// A new file, with an identity of its own.
MemoryFileSystem::File& MemoryFileSystem::made(const std::string& path, File file) {
  // Overwrites the id of the File passed in, so replace() can hand over a copy of the old file and
  // still get a new identity.
  file.id = nextId_++;
  return files_[path] = std::move(file);
}

void MemoryFileSystem::addFile(const std::string& path, const std::string& bytes, unsigned mode) {
  made(normal(path), {bytes, mode});
}

void MemoryFileSystem::addDirectory(const std::string& path) { directories_.insert(normal(path)); }

void MemoryFileSystem::addLink(const std::string& path, const std::string& target) {
  links_[normal(path)] = target;
}

void MemoryFileSystem::setReadOnlyDirectory(const std::string& path, bool readOnly) {
  if (readOnly) {
    readOnlyDirectories_.insert(normal(path));
  } else {
    readOnlyDirectories_.erase(normal(path));
  }
}

void MemoryFileSystem::setAccess(const std::string& path, const std::string& access,
                                 bool takeable) {
  File& file = files_[normal(path)];
  file.access = access;
  file.accessTakeable = takeable;
}

// Counts from 1 over the calls of that one op, failed ones included: failNth(Op::kWrite, 2, e)
// lets the first write through and ends the second with e.
void MemoryFileSystem::failNth(Op op, int nth, int error) { nthFailures_[{op, nth}] = error; }

int MemoryFileSystem::count(Op op) const {
  const auto found = counts_.find(op);
  return found == counts_.end() ? 0 : found->second;
}

bool MemoryFileSystem::exists(const std::string& path) const {
  return files_.count(follow(path)) > 0;
}

std::string MemoryFileSystem::contents(const std::string& path) const {
  const auto found = files_.find(follow(path));
  return found == files_.end() ? std::string() : found->second.bytes;
}

unsigned MemoryFileSystem::mode(const std::string& path) const {
  const auto found = files_.find(follow(path));
  return found == files_.end() ? 0 : found->second.mode;
}

std::string MemoryFileSystem::access(const std::string& path) const {
  const auto found = files_.find(follow(path));
  return found == files_.end() ? std::string() : found->second.access;
}

std::vector<std::string> MemoryFileSystem::files() const {
  std::vector<std::string> names;
  for (const auto& [name, file] : files_) {
    if (!isUnnamed(name)) names.push_back(name);
  }
  return names;
}

// Returns the injected error the caller must report, or nothing when the call may go on. A failure
// set for the overall call number wins over one for the nth call of the op, and that over one for
// every call of it.
std::optional<int> MemoryFileSystem::begin(Op op, const std::string& path, const std::string& to) {
  // The hook runs before the call is recorded or counted. Callers other than close look up files
  // only afterwards, so a change the hook makes is seen by the call itself.
  if (onCall_) onCall_({op, path, to});
  history_.push_back({op, path, to});
  const int nth = ++counts_[op];
  if (const auto found = callFailures_.find(callCount()); found != callFailures_.end()) {
    return found->second;
  }
  if (const auto found = nthFailures_.find({op, nth}); found != nthFailures_.end()) {
    return found->second;
  }
  if (const auto found = everyFailure_.find(op); found != everyFailure_.end()) {
    return found->second;
  }
  return std::nullopt;
}

// Resolves a link at the end of the path, not in the directories along it. A relative target
// starts from the link's own directory: "d/a" linked to "b" gives "d/b", while a target "/x" stays
// "/x".
std::string MemoryFileSystem::follow(const std::string& path) const {
  std::string current = normal(path);
  // Ends a loop of links: after 40 steps the path reached is returned, even if it is still a link.
  for (int depth = 0; depth < 40; ++depth) {
    const auto link = links_.find(current);
    if (link == links_.end()) return current;
    const std::string& target = link->second;
    const std::string parent = parentOf(current);
    current = normal(target.starts_with('/') || parent.empty() ? target : parent + "/" + target);
  }
  return current;
}

// Tells a missing name from a missing directory: for "d/x" the answer is kFileNotFound when "d" is
// known, else kPathNotFound.
int MemoryFileSystem::missing(const std::string& path) const {
  return directories_.count(parentOf(path)) ? error::kFileNotFound : error::kPathNotFound;
}

bool MemoryFileSystem::directoryWritable(const std::string& path) const {
  return readOnlyDirectories_.count(parentOf(path)) == 0;
}

// Expects a path the caller has already resolved. Handle numbers only go up, so a closed handle is
// not given out again.
OpenResult MemoryFileSystem::openHandle(const std::string& path, bool writable, bool readable) {
  const FileHandle handle = nextHandle_++;
  open_[handle] = {path, writable, readable || !writable};
  // The identity is copied at open, so the handle keeps it when another file later takes over the
  // path. Directories are not in files_ and skip this.
  if (const auto found = files_.find(path); found != files_.end())
    open_[handle].id = found->second.id;
  maxOpen_ = std::max(maxOpen_, openCount());
  return {handle, 0};
}

MemoryFileSystem::OpenFile* MemoryFileSystem::handleFor(FileHandle handle) {
  const auto found = open_.find(handle);
  return found == open_.end() ? nullptr : &found->second;
}

OpenResult MemoryFileSystem::openForReading(const std::string& path) {
  if (auto failed = begin(Op::kOpenForReading, path)) return {-1, *failed};
  const std::string real = follow(path);
  if (directories_.count(real)) return {-1, error::kAccessDenied};
  if (!files_.count(real)) return {-1, missing(real)};
  OpenResult opened = openHandle(real, false);
  const File& file = files_[real];
  opened.statusKnown = true;
  opened.status.kind = EntryKind::kFile;
  opened.status.mode = file.mode;
  opened.status.identity = {0, file.id};
  opened.status.size = file.bytes.size();
  opened.status.changed = file.changes;
  return opened;
}

// Turns a directory handle and a name into a path, or nothing when the handle is closed or stands
// for a file. An empty name under "d" gives "d/", which normal() trims to "d"; that is how callers
// get the directory itself.
std::optional<std::string> MemoryFileSystem::pathIn(FileHandle directory, const std::string& name) {
  const OpenFile* held = handleFor(directory);
  if (held == nullptr || !held->directory) return std::nullopt;
  return held->path.empty() ? name : held->path + "/" + name;
}

OpenResult MemoryFileSystem::openDirectory(const std::string& path) {
  if (auto failed = begin(Op::kOpenDirectory, path)) return {-1, *failed};
  const std::string real = follow(path);
  if (!directories_.count(real)) return {-1, error::kPathNotFound};
  const OpenResult opened = openHandle(real, false);
  open_[opened.handle].directory = true;
  // openHandle makes a non-writable handle readable; this is cleared so that readAt refuses a
  // directory with kBadHandle.
  open_[opened.handle].readable = false;
  return opened;
}

// Does not follow links. A bad handle is still recorded, with an empty path, before it is
// reported.
OpenResult MemoryFileSystem::openToRewrite(FileHandle directory, const std::string& name) {
  const auto path = pathIn(directory, name);
  if (auto failed = begin(Op::kOpenToRewrite, path.value_or(""))) return {-1, *failed};
  if (!path) return {-1, error::kBadHandle};
  const std::string real = normal(*path);
  if (links_.count(real)) return {-1, error::kPathNotFound};  // not followed: a loop
  if (directories_.count(real)) return {-1, error::kAccessDenied};
  const auto found = files_.find(real);
  if (found == files_.end()) return {-1, missing(real)};
  // 0200 is the owner's write bit. Without it the open still succeeds for reading, and writeError
  // tells the caller why writing is refused.
  const bool writable = (found->second.mode & 0200) != 0;
  OpenResult opened = openHandle(real, writable, true);
  if (!writable) opened.writeError = error::kAccessDenied;
  return opened;
}

int MemoryFileSystem::mayWrite(FileHandle directory, const std::string& name) {
  const auto path = pathIn(directory, name);
  if (auto failed = begin(Op::kMayWrite, path.value_or(""))) return *failed;
  if (!path) return error::kBadHandle;
  const std::string real = normal(*path);
  if (directories_.count(real)) return error::kAccessDenied;
  const auto found = files_.find(real);
  if (found == files_.end()) return missing(real);
  return (found->second.mode & 0200) == 0 ? error::kAccessDenied : 0;
}

OpenResult MemoryFileSystem::openToRead(FileHandle directory, const std::string& name) {
  const auto path = pathIn(directory, name);
  if (auto failed = begin(Op::kOpenToRead, path.value_or(""))) return {-1, *failed};
  if (!path) return {-1, error::kBadHandle};
  const std::string real = normal(*path);
  if (links_.count(real)) return {-1, error::kPathNotFound};
  if (directories_.count(real)) return {-1, error::kAccessDenied};
  if (!files_.count(real)) return {-1, missing(real)};
  return openHandle(real, false);
}

// Describes the entry itself. The first number of an identity is 0 for files and 1 for links and
// directories, so those never match a file; size and change stamp are not filled in.
FileStatus MemoryFileSystem::entryStatus(FileHandle directory, const std::string& name) {
  FileStatus result;
  const auto path = pathIn(directory, name);
  if (auto failed = begin(Op::kEntryStatus, path.value_or(""))) {
    result.error = *failed;
    return result;
  }
  if (!path) {
    result.error = error::kBadHandle;
    return result;
  }
  const std::string real = normal(*path);
  if (links_.count(real)) {
    result.identity = {1, 0};  // the link itself: no file's identity
  } else if (directories_.count(real)) {
    result.kind = EntryKind::kDirectory;
    result.identity = {1, 1};
  } else if (files_.count(real)) {
    result.kind = EntryKind::kFile;
    result.mode = files_[real].mode;
    result.identity = {0, files_[real].id};
  } else {
    result.error = missing(real);
  }
  return result;
}

// An existing file is opened with its bytes kept, even in a read-only directory; only a new entry
// needs a writable one.
OpenResult MemoryFileSystem::createFile(FileHandle directory, const std::string& name) {
  const auto path = pathIn(directory, name);
  if (auto failed = begin(Op::kCreateFile, path.value_or(""))) return {-1, *failed};
  if (!path) return {-1, error::kBadHandle};
  const std::string real = normal(*path);
  if (!directories_.count(parentOf(real))) return {-1, error::kPathNotFound};
  if (!files_.count(real) && !directoryWritable(real)) return {-1, error::kAccessDenied};
  if (!files_.count(real)) made(real, {"", 0644});
  return openHandle(real, true);
}

OpenResult MemoryFileSystem::createExclusive(const std::string& path) {
  if (auto failed = begin(Op::kCreateExclusive, path)) return {-1, *failed};
  return createNew(normal(path));
}

OpenResult MemoryFileSystem::createExclusiveIn(FileHandle directory, const std::string& name) {
  const auto path = pathIn(directory, name);
  if (auto failed = begin(Op::kCreateExclusive, path.value_or(""))) return {-1, *failed};
  if (!path) return {-1, error::kBadHandle};
  return createNew(normal(*path));
}

OpenResult MemoryFileSystem::createNew(const std::string& real) {
  if (!directories_.count(parentOf(real))) return {-1, error::kPathNotFound};
  if (!directoryWritable(real) || files_.count(real)) return {-1, error::kAccessDenied};
  made(real, {"", 0600});
  return openHandle(real, true);
}

OpenResult MemoryFileSystem::createUnnamed(FileHandle directory) {
  const auto path = pathIn(directory, "");
  if (auto failed = begin(Op::kCreateUnnamed, path.value_or(""))) return {-1, *failed};
  if (!path) return {-1, error::kBadHandle};
  const std::string dir = normal(*path);
  if (!directories_.count(dir)) return {-1, error::kPathNotFound};
  if (!unnamedFiles_ || readOnlyDirectories_.count(dir)) return {-1, error::kAccessDenied};
  // Read without raising it, because the file must be stored under its key before openHandle runs;
  // openHandle then takes this same number and finds the file to copy its identity.
  const FileHandle handle = nextHandle_;
  made(unnamedKey(handle), {"", 0600});
  OpenResult opened = openHandle(unnamedKey(handle), true);
  open_[handle].unnamed = true;
  return opened;
}

// Names a file from createUnnamed, refusing a name that is taken. The whole File moves, id
// included, so its identity and a lock on it carry over.
int MemoryFileSystem::giveName(FileHandle handle, FileHandle directory, const std::string& name) {
  const auto path = pathIn(directory, name);
  if (auto failed = begin(Op::kGiveName, path.value_or(""))) return *failed;
  OpenFile* file = handleFor(handle);
  if (file == nullptr || !file->unnamed || !path) return error::kBadHandle;
  const std::string real = normal(*path);
  if (!directories_.count(parentOf(real))) return error::kPathNotFound;
  if (!directoryWritable(real) || files_.count(real)) return error::kAccessDenied;
  files_[real] = files_[file->path];
  files_.erase(file->path);
  // The handle must follow the move, since reads and writes find the bytes by path; with unnamed
  // cleared, close() no longer deletes the file.
  file->path = real;
  file->unnamed = false;
  return 0;
}

IoResult MemoryFileSystem::readAt(FileHandle handle, std::uint64_t offset, char* buffer,
                                  std::size_t size) {
  if (auto failed = begin(Op::kReadAt)) return {0, *failed};
  const OpenFile* file = handleFor(handle);
  if (file == nullptr || !file->readable) return {0, error::kBadHandle};
  const std::string& bytes = files_[file->path].bytes;
  // A cap of 0 means none; otherwise larger reads come up short and the caller has to ask for the
  // rest.
  if (readCap_ > 0) size = std::min(size, readCap_);
  if (offset >= bytes.size()) return {0, 0};
  const std::size_t count = std::min<std::size_t>(size, bytes.size() - offset);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer);
  return {count, 0};
}

IoResult MemoryFileSystem::write(FileHandle handle, std::string_view bytes) {
  if (auto failed = begin(Op::kWrite)) return {0, *failed};
  OpenFile* file = handleFor(handle);
  if (file == nullptr || !file->writable) return {0, error::kBadHandle};
  const IoResult written = put(file->path, file->position, bytes);
  // Moves on by what was stored, not by what was asked, so after a short write the next call
  // continues where it stopped.
  file->position += written.count;
  return written;
}

IoResult MemoryFileSystem::writeAt(FileHandle handle, std::uint64_t offset,
                                   std::string_view bytes) {
  if (auto failed = begin(Op::kWriteAt)) return {0, *failed};
  const OpenFile* file = handleFor(handle);
  if (file == nullptr || !file->writable) return {0, error::kBadHandle};
  return put(file->path, offset, bytes);
}

// As much of `bytes` at `offset` as the injected short writes, the size
// limit and the room on the disk let in; none of them at all is a full disk.
IoResult MemoryFileSystem::put(const std::string& path, std::size_t offset,
                               std::string_view bytes) {
  std::size_t count = bytes.size();
  // begin has already counted this call, so the first write is number 1; write and writeAt share
  // the numbering. The local count hides the member, hence this->.
  const int writes = this->count(Op::kWrite) + this->count(Op::kWriteAt);
  if (const auto cut = shortWrites_.find(writes); cut != shortWrites_.end()) {
    count = std::min(cut->second, count);
  }
  if (const auto cut = shortCalls_.find(callCount()); cut != shortCalls_.end()) {
    count = std::min(cut->second, count);
  }
  File& file = files_[path];
  // Caps the end of the write: 8 bytes at offset 6 under a limit of 10 give end 10 and count 4.
  // The next write, at 10, gets count 0 and fails with kDiskFull.
  const std::size_t end = std::min({offset + count, sizeLimit_, capacityOf(file)});
  count = end > offset ? end - offset : 0;
  // Judged by the full request, so an injected short write of 0 bytes returns {0, 0} while there
  // is room, not a full disk.
  if (count == 0 && !bytes.empty() &&
      offset + bytes.size() > std::min(sizeLimit_, capacityOf(file))) {
    return {0, error::kDiskFull};
  }
  // Must come before replace, which throws when the offset lies past the end. A gap is filled with
  // zero bytes: 3 bytes at offset 5 of a 2-byte file make it 8 long.
  if (file.bytes.size() < offset + count) file.bytes.resize(offset + count);
  file.bytes.replace(offset, count, bytes.substr(0, count));
  changed(path);
  return {count, 0};
}

// The size `file` may reach: what it holds or has set aside, and the room
// left on the disk.
std::size_t MemoryFileSystem::capacityOf(const File& file) const {
  // With room for 100, a file of 10 bytes with 30 reserved and another of 50 bytes use 80; the
  // first may reach 30 + 20 = 50.
  const std::size_t own = std::max(file.bytes.size(), file.reserved);
  if (!room_) return std::numeric_limits<std::size_t>::max();
  std::size_t used = 0;
  for (const auto& [name, each] : files_) used += std::max(each.bytes.size(), each.reserved);
  return own + (*room_ > used ? *room_ - used : 0);
}

int MemoryFileSystem::setLength(FileHandle handle, std::uint64_t size) {
  if (auto failed = begin(Op::kSetLength)) return *failed;
  const OpenFile* file = handleFor(handle);
  if (file == nullptr || !file->writable) return error::kBadHandle;
  File& target = files_[file->path];
  if (size > std::min(sizeLimit_, capacityOf(target))) return error::kDiskFull;
  target.bytes.resize(size);
  target.reserved = std::min<std::size_t>(target.reserved, size);  // freed past the end
  changed(file->path);
  return 0;
}

// Sets room aside without changing the bytes or the change stamp; capacityOf then counts it
// against the other files. Unlike setLength, it does not apply the size limit.
int MemoryFileSystem::reserve(FileHandle handle, std::uint64_t size) {
  if (auto failed = begin(Op::kReserve)) return *failed;
  const OpenFile* file = handleFor(handle);
  if (file == nullptr || !file->writable) return error::kBadHandle;
  File& target = files_[file->path];
  if (size > capacityOf(target)) return error::kDiskFull;
  target.reserved = std::max<std::size_t>(target.reserved, size);
  return 0;
}

int MemoryFileSystem::flush(FileHandle handle) {
  if (auto failed = begin(Op::kFlush)) return *failed;
  return handleFor(handle) == nullptr ? error::kBadHandle : 0;
}

int MemoryFileSystem::copyAttributes(FileHandle handle, const FileStatus& like) {
  if (auto failed = begin(Op::kCopyAttributes)) return *failed;
  OpenFile* file = handleFor(handle);
  if (file == nullptr) return error::kBadHandle;
  files_[file->path].mode = like.mode;
  return 0;
}

int MemoryFileSystem::copyAccess(FileHandle from, FileHandle to) {
  if (auto failed = begin(Op::kCopyAccess)) return *failed;
  OpenFile* file = handleFor(to);
  const OpenFile* original = handleFor(from);
  const auto source = original == nullptr ? files_.end() : files_.find(original->path);
  if (file == nullptr || source == files_.end()) return error::kBadHandle;
  if (!source->second.accessTakeable) return error::kAccessDenied;
  files_[file->path].access = source->second.access;
  return 0;
}

int MemoryFileSystem::close(FileHandle handle) {
  // The handle is gone whatever the result, as on a real system; so is a
  // file that was never given a name.
  const OpenFile* file = handleFor(handle);
  if (file != nullptr && file->unnamed) files_.erase(file->path);
  // Locks go with the handle that took them, so another handle can lock the file next, even when
  // this close reports an injected failure.
  std::erase_if(lockHolders_, [&](const auto& held) { return held.second == handle; });
  const bool known = open_.erase(handle) > 0;
  // Comes after the removal, so the hook sees the handle already gone.
  if (auto failed = begin(Op::kClose)) return *failed;
  return known ? 0 : error::kBadHandle;
}

// Locks belong to the file's identity, not its path, and a handle may take its own again. The
// state reads kHeld on errors too, so callers must look at the error first.
LockResult MemoryFileSystem::tryLock(FileHandle handle) {
  if (auto failed = begin(Op::kTryLock)) return {LockState::kHeld, *failed};
  const OpenFile* file = handleFor(handle);
  if (file == nullptr) return {LockState::kHeld, error::kBadHandle};
  if (!locks_) return {LockState::kUnavailable, 0};
  if (lockedElsewhere_.count(file->path)) return {LockState::kBusy, 0};
  const auto replaced = replacedWhileWaiting_.find(file->path);
  if (replaced != replacedWhileWaiting_.end()) {
    // The other run held the lock at this try, and is done by the next.
    const std::string bytes = replaced->second;
    // Erased so that the next try passes this branch. The handle keeps its old identity: opened
    // with id 3, it then locks 3 while the path holds, say, 9, which shows when statusOf is
    // compared with status.
    replacedWhileWaiting_.erase(replaced);
    replace(file->path, bytes);
    return {LockState::kBusy, 0};
  }
  const auto holder = lockHolders_.find(file->id);
  if (holder != lockHolders_.end() && holder->second != handle) return {LockState::kBusy, 0};
  lockHolders_[file->id] = handle;
  return {LockState::kHeld, 0};
}

bool MemoryFileSystem::lockHeld(const std::string& path) const {
  const auto found = files_.find(follow(path));
  return found != files_.end() && lockHolders_.count(found->second.id) > 0;
}

// Acts like another program renaming a new file over this one: mode and access stay, the identity
// changes, and handles opened before keep the old id.
void MemoryFileSystem::replace(const std::string& path, const std::string& bytes) {
  const std::string real = follow(path);
  File renamedOver = files_[real];
  renamedOver.bytes = bytes;
  made(real, renamedOver);
  changed(real);
}

// Rewrites in place: the identity stays, so in a status only the change stamp, and perhaps the
// size, differs.
void MemoryFileSystem::writeElsewhere(const std::string& path, const std::string& bytes) {
  const std::string real = follow(path);
  files_[real].bytes = bytes;
  changed(real);
}

// One counter serves all files, so a later change gets a higher stamp whichever file it is in.
void MemoryFileSystem::changed(const std::string& path) { files_[path].changes = ++clock_; }

FileStatus MemoryFileSystem::statusOf(FileHandle handle) {
  FileStatus result;
  if (auto failed = begin(Op::kStatusOf)) {
    result.error = *failed;
    return result;
  }
  const OpenFile* file = handleFor(handle);
  if (file == nullptr) {
    result.error = error::kBadHandle;
    return result;
  }
  if (file->directory) {
    result.kind = EntryKind::kDirectory;
    return result;
  }
  const File& held = files_[file->path];
  result.kind = EntryKind::kFile;
  result.mode = held.mode;
  // The identity from the moment of opening, while status() gives that of the file now at the
  // path; they differ after replace().
  result.identity = {0, file->id};
  result.size = held.bytes.size();
  result.changed = held.changes;
  return result;
}

FileStatus MemoryFileSystem::status(const std::string& path) {
  FileStatus result;
  if (auto failed = begin(Op::kStatus, path)) {
    result.error = *failed;
    return result;
  }
  const std::string real = follow(path);
  if (directories_.count(real)) {
    result.kind = EntryKind::kDirectory;
    result.mode = 0755;
  } else if (files_.count(real)) {
    result.kind = EntryKind::kFile;
    result.mode = files_[real].mode;
    result.identity = {0, files_[real].id};
  } else {
    result.error = missing(real);
  }
  return result;
}

// Reads one step, not the whole chain, and gives the target as it was passed to addLink. A path
// that is no link gets a default result, even when nothing is there.
LinkResult MemoryFileSystem::readLink(const std::string& path) {
  if (auto failed = begin(Op::kReadLink, path)) return {false, "", *failed};
  const auto found = links_.find(normal(path));
  if (found == links_.end()) return {};
  return {true, found->second, 0};
}

int MemoryFileSystem::listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) {
  if (auto failed = begin(Op::kListDirectory, path)) return *failed;
  const std::string dir = follow(path);
  if (!directories_.count(dir)) return missing(dir);
  const std::size_t before = entries.size();
  // The current directory is stored as "" and parentOf("") is "" too; without the empty test it
  // would list itself.
  auto inDir = [&](const std::string& name) { return !name.empty() && parentOf(name) == dir; };
  for (const auto& [name, file] : files_) {
    if (inDir(name)) entries.push_back({nameOf(name), EntryKind::kFile});
  }
  for (const auto& name : directories_) {
    if (inDir(name)) entries.push_back({nameOf(name), EntryKind::kDirectory});
  }
  for (const auto& [name, target] : links_) {
    if (!inDir(name)) continue;
    const std::string real = follow(name);
    const EntryKind kind = files_.count(real)         ? EntryKind::kFile
                           : directories_.count(real) ? EntryKind::kDirectory
                                                      : EntryKind::kOther;
    entries.push_back({nameOf(name), kind});
  }
  // A real directory promises no order; reverse byte order shows code that
  // counts on one.
  std::sort(entries.begin() + static_cast<std::ptrdiff_t>(before), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name > b.name; });
  return 0;
}

// Moves the whole File, so id, mode and access come along and a file already at the target is
// replaced.
int MemoryFileSystem::rename(FileHandle directory, const std::string& from, const std::string& to) {
  const auto fromPath = pathIn(directory, from);
  const auto toPath = pathIn(directory, to);
  if (auto failed = begin(Op::kRename, fromPath.value_or(""), toPath.value_or(""))) return *failed;
  if (!fromPath || !toPath) return error::kBadHandle;
  const std::string source = normal(*fromPath);
  const std::string target = normal(*toPath);
  if (!files_.count(source)) return missing(source);
  if (!directoryWritable(source) || !directoryWritable(target)) return error::kAccessDenied;
  files_[target] = files_[source];
  files_.erase(source);
  links_.erase(target);  // a link renamed over is gone, its target stays
  return 0;
}

int MemoryFileSystem::flushDirectory(FileHandle directory) {
  const auto path = pathIn(directory, "");
  if (auto failed = begin(Op::kFlushDirectory, path.value_or(""))) return *failed;
  return path ? 0 : error::kBadHandle;
}

int MemoryFileSystem::remove(const std::string& path) {
  if (auto failed = begin(Op::kRemove, path)) return *failed;
  return removeEntry(normal(path));
}

int MemoryFileSystem::removeIn(FileHandle directory, const std::string& name) {
  const auto path = pathIn(directory, name);
  if (auto failed = begin(Op::kRemove, path.value_or(""))) return *failed;
  if (!path) return error::kBadHandle;
  return removeEntry(normal(*path));
}

// Looks in files_ alone, so a directory or link is reported as missing.
int MemoryFileSystem::removeEntry(const std::string& real) {
  if (!files_.count(real)) return missing(real);
  if (!directoryWritable(real)) return error::kAccessDenied;
  files_.erase(real);
  return 0;
}

// Deletes files listed in endedOwners_, but only those directly in this directory whose names
// start with the prefix; the others stay listed for a later call.
int MemoryFileSystem::removeLeftovers(FileHandle directory) {
  const auto path = pathIn(directory, "");
  if (auto failed = begin(Op::kRemoveLeftovers, path.value_or(""))) return *failed;
  if (!path) return error::kBadHandle;
  const std::string dir = normal(*path);
  for (auto left = endedOwners_.begin(); left != endedOwners_.end();) {
    if (parentOf(*left) == dir && nameOf(*left).starts_with(".droptune-")) {
      files_.erase(*left);
      left = endedOwners_.erase(left);
    } else {
      ++left;
    }
  }
  return 0;
}

// Counts up instead of drawing at random, so suffixes differ within a test yet repeat from run to
// run.
std::string MemoryFileSystem::uniqueSuffix() { return "t" + std::to_string(++suffix_); }

}  // namespace droptune::testing
