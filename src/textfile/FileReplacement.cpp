#include "textfile/FileReplacement.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "textfile/FileLock.h"

namespace droptune {
namespace {

constexpr std::size_t kWriteAheadBytes = std::size_t{64} << 10;

}  // namespace

FileReplacement::~FileReplacement() {
  if (active_) abandon();
  if (ownsHeld_) {
    if (held_.handle >= 0) files_.close(held_.handle);  // flushed, or put back
    if (held_.directoryHandle >= 0) files_.close(held_.directoryHandle);
  }
}

void FileReplacement::begin(const HeldFile& held) {
  held_ = held;
  status_ = held.status;
  refuseUnwritable();
  // A rename would split hard links apart; in place they all see the change.
  if (status_.links > 1 || !beginBeside()) beginInPlace();
}

void FileReplacement::begin(const std::string& path) {
  if (!holdByName(path)) {
    beginVanished();
    return;
  }
  begin(held_);
}

void FileReplacement::checkWritable(const HeldFile& held) {
  held_ = held;
  status_ = held.status;
  refuseUnwritable();
}

// Finds and opens the file `path` names, a link followed; false when it is
// gone.
bool FileReplacement::holdByName(const std::string& path) {
  const std::string target = FileLock::followLinks(files_, path);
  std::size_t cut = target.size();
  while (cut > 0 && !files_.endsDirectory(target[cut - 1])) --cut;
  held_.directory = target.substr(0, cut);
  held_.name = target.substr(cut);
  ownsHeld_ = true;
  const OpenResult directory = files_.openDirectory(held_.directory);
  raiseIfFailed(directory.error, ErrorPlace::kReplaceCheckWritable);
  held_.directoryHandle = directory.handle;
  if (held_.name.empty()) throw RunError(error::kAccessDenied, ErrorPlace::kReplaceCheckWritable);
  const OpenResult opened = files_.openToRewrite(held_.directoryHandle, held_.name);
  if (opened.error == error::kFileNotFound) return false;
  raiseIfFailed(opened.error, ErrorPlace::kReplaceCheckWritable);
  held_.handle = opened.handle;
  held_.writeError = opened.writeError;
  status_ = files_.statusOf(held_.handle);
  raiseIfFailed(status_.error, ErrorPlace::kReplaceStat);
  held_.status = status_;
  return true;
}

void FileReplacement::refuseUnwritable() {
  // The open for writing changed nothing yet, and told a read-only file.
  raiseIfFailed(held_.writeError, ErrorPlace::kReplaceCheckWritable);
  // A file nobody may write is read-only, also to a process that could
  // write it anyway (root), as a read-only file is to everyone on DOS.
  if ((status_.mode & 0222) == 0) {
    throw RunError(error::kAccessDenied, ErrorPlace::kReplaceReadOnly);
  }
}

// The name must still stand for the file that was read: one put in its
// place meanwhile (a link to another file, say) is not written over.
void FileReplacement::requireSameFile() {
  const FileStatus named = files_.entryStatus(held_.directoryHandle, held_.name);
  if (named.error != 0 && named.error != error::kFileNotFound) {
    throw RunError(named.error, ErrorPlace::kReplaceNameChanged);
  }
  if (named.error != 0 || named.identity != status_.identity) {
    throw RunError(error::kWriteProtected, ErrorPlace::kReplaceNameChanged);
  }
}

// A sibling file that will take the original's place, unnamed where the
// file system allows, so that nothing is left of it if the process is
// killed or the power fails before it is complete. False when that cannot
// be done here: the directory refuses new files, or the new file cannot
// have the original's owner (sticky directories, another owner), access
// control list or extended attributes.
bool FileReplacement::beginBeside() {
  const OpenResult unnamed = files_.createUnnamed(held_.directoryHandle);
  if (unnamed.error == 0) {
    handle_ = unnamed.handle;
    unnamed_ = true;
  } else if (!beginNamed()) {
    return false;
  }
  active_ = true;
  const int copied = files_.copyAttributes(handle_, status_);
  if (copied != error::kAccessDenied) raiseIfFailed(copied, ErrorPlace::kReplaceSetMode);
  const int access = copied == 0 ? files_.copyAccess(held_.handle, handle_) : copied;
  if (access == error::kAccessDenied) {
    abandon();
    temporary_.clear();
    return false;
  }
  raiseIfFailed(access, ErrorPlace::kReplaceCopyAccess);
  return true;
}

// A temporary file with a name from the start, where unnamed ones cannot be.
bool FileReplacement::beginNamed() {
  temporary_ = ".droptune-" + files_.uniqueSuffix();
  interrupts_.watchTemporary(held_.directory + temporary_);
  const OpenResult temp = files_.createExclusiveIn(held_.directoryHandle, temporary_);
  if (temp.error != 0) {
    interrupts_.watchTemporary("");
    temporary_.clear();
  }
  if (temp.error == error::kAccessDenied || temp.error == error::kWriteProtected) return false;
  raiseIfFailed(temp.error, ErrorPlace::kReplaceCreateTemp);
  handle_ = temp.handle;
  return true;
}

// Gone since it was read: nothing to keep, so it is created as new, with the
// permissions a new file gets; removed again if the run fails. Until it is
// written an interrupt removes it as it would a temporary file: held from
// here, the interrupts would wait for the whole run, a stopped terminal's
// with it.
void FileReplacement::beginVanished() {
  const OpenResult created = files_.createFile(held_.directoryHandle, held_.name);
  raiseIfFailed(created.error, ErrorPlace::kReplaceCreateVanished);
  interrupts_.watchTemporary(held_.path());
  handle_ = created.handle;
  inPlace_ = true;
  created_ = true;
  active_ = true;
}

// Written through the handle held, which the file was read through.
void FileReplacement::beginInPlace() {
  keepOriginal();
  handle_ = held_.handle;
  inPlace_ = true;
  active_ = true;
}

void FileReplacement::keepOriginal() {
  std::array<char, 65536> buffer{};
  for (;;) {
    const IoResult read =
        files_.readAt(held_.handle, original_.size(), buffer.data(), buffer.size());
    raiseIfFailed(read.error, ErrorPlace::kReplaceKeepOriginalRead);
    if (read.count == 0) break;
    original_.append(buffer.data(), read.count);
  }
}

void FileReplacement::add(std::string_view bytes) {
  if (!bytes.empty()) std::memcpy(extend(bytes.size()), bytes.data(), bytes.size());
  if (!inPlace_ && aheadError_ == 0 && contentSize_ >= kWriteAheadBytes) writeAhead();
}

void FileReplacement::addLines(std::span<const std::string> lines, std::string_view lineEnd) {
  std::size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size() + lineEnd.size();
  reserve(bytes);
  // CR LF as one store, not a loop over two bytes: it ends most lines.
  const bool crLf = lineEnd == "\r\n";
  for (const std::string& line : lines) {
    const std::size_t size = line.size() + lineEnd.size();
    char* end = nullptr;
    if (contentSize_ + size <= content_.size()) {  // the usual case, without a call
      end = content_.data() + contentSize_;
      contentSize_ += size;
    } else {
      end = extend(size);
    }
    std::memcpy(end, line.data(), line.size());
    end += line.size();
    if (crLf) {
      std::memcpy(end, "\r\n", 2);
    } else {
      std::memcpy(end, lineEnd.data(), lineEnd.size());
    }
    if (!inPlace_ && aheadError_ == 0 && contentSize_ >= kWriteAheadBytes) writeAhead();
  }
}

// Room for `bytes` more, so that the content grows in one piece (only up to
// a step's size where it is written in steps).
void FileReplacement::reserve(std::size_t bytes) {
  const std::size_t wanted = contentSize_ + (inPlace_ ? bytes : std::min(bytes, kWriteAheadBytes));
  if (wanted > content_.size()) content_.resize(wanted);
}

// Where `bytes` more of the content go, now counted in it.
char* FileReplacement::extend(std::size_t bytes) {
  const std::size_t wanted = contentSize_ + bytes;
  if (wanted > content_.size()) content_.resize(std::max(wanted, 2 * content_.size()));
  char* end = content_.data() + contentSize_;
  contentSize_ = wanted;
  return end;
}

// One step of a large new content. Bytes already written turn any failure
// into the short write that a single write of everything would have seen.
void FileReplacement::writeAhead() {
  const IoResult written = files_.write(handle_, content());
  if (written.error != 0 && writtenAhead_ == 0) {
    aheadError_ = written.error;
    aheadPlace_ = ErrorPlace::kReplaceWrite;
  } else if (written.error != 0 || written.count < contentSize_) {
    aheadError_ = error::kDiskFull;
    aheadPlace_ = ErrorPlace::kReplaceShortWrite;
  } else {
    writtenAhead_ += written.count;
    contentSize_ = 0;
  }
}

void FileReplacement::commit() {
  if (inPlace_) {
    rewriteInPlace();
  } else {
    if (aheadError_ != 0) throw RunError(aheadError_, aheadPlace_);
    writeAhead();
    if (aheadError_ != 0) throw RunError(aheadError_, aheadPlace_);
  }
  raiseIfFailed(files_.flush(handle_), ErrorPlace::kReplaceFlush);
  if (unnamed_) {
    // From its name to the rename interrupts wait, so the name is never
    // left behind and the host needs no handler for it.
    holdInterrupts();
    nameTheNewFile();
  }
  // A file rewritten in place keeps the handle it was read and locked
  // through; its holder closes it.
  if (handle_ != held_.handle) {
    const int closed = files_.close(handle_);
    handle_ = -1;
    raiseIfFailed(closed, ErrorPlace::kReplaceClose);
  }
  if (!inPlace_) {
    requireSameFile();
    raiseIfFailed(files_.rename(held_.directoryHandle, temporary_, held_.name),
                  ErrorPlace::kReplaceRename);
    interrupts_.watchTemporary("");
  }
  if (created_) interrupts_.watchTemporary("");  // whole now: it stays
  active_ = false;
  allowInterrupts();  // an interrupt held back acts here
  // The new file is in place; a power loss must not bring the old one back.
  if (!inPlace_ || created_) {
    raiseIfFailed(files_.flushDirectory(held_.directoryHandle), ErrorPlace::kReplaceFlushDirectory);
  }
}

// A rewrite cut short by a size limit or a full disk could not be put back
// either. So nothing changes before the limit allows the larger of the two
// contents and the room for it is set aside; the new content goes over the
// old and the file is cut to it last, keeping the room for a put-back.
void FileReplacement::rewriteInPlace() {
  const std::uint64_t needed = std::max(original_.size(), contentSize_);
  if (needed > files_.sizeLimit()) throw RunError(error::kDiskFull, ErrorPlace::kReplaceSizeLimit);
  if (!created_) requireSameFile();
  raiseIfFailed(files_.reserve(handle_, needed), ErrorPlace::kReplaceReserve);
  holdInterrupts();
  touched_ = !created_;
  const IoResult written = files_.writeAt(handle_, 0, content());
  raiseIfFailed(written.error, ErrorPlace::kReplaceWrite);
  if (written.count < contentSize_) {
    throw RunError(error::kDiskFull, ErrorPlace::kReplaceShortWrite);
  }
  // Only a shorter file needs cutting (or one made meanwhile by another); a
  // longer one ends where the writing did, with no cut left to fail.
  if (created_ || contentSize_ < original_.size()) {
    raiseIfFailed(files_.setLength(handle_, contentSize_), ErrorPlace::kReplaceInPlaceCut);
  }
}

// The unnamed new file gets its temporary name only now, just before the
// rename, so an interrupt can only find it in that moment.
void FileReplacement::nameTheNewFile() {
  const std::string name = ".droptune-" + files_.uniqueSuffix();
  interrupts_.watchTemporary(held_.directory + name);
  const int named = files_.giveName(handle_, held_.directoryHandle, name);
  if (named != 0) interrupts_.watchTemporary("");
  raiseIfFailed(named, ErrorPlace::kReplaceName);
  temporary_ = name;
  unnamed_ = false;
}

// The file stays whole from the first write over it to its close: there is
// no other copy of it on disk.
void FileReplacement::holdInterrupts() {
  if (holding_) return;
  interrupts_.hold();
  holding_ = true;
}

void FileReplacement::allowInterrupts() noexcept {
  if (!holding_) return;
  holding_ = false;
  interrupts_.allow();
}

void FileReplacement::abandon() noexcept {
  active_ = false;
  if (unnamed_) {
    closeHandle();  // never named: gone with its handle
    unnamed_ = false;
  } else if (!inPlace_ || created_) {
    closeHandle();
    files_.removeIn(held_.directoryHandle, created_ ? held_.name : temporary_);
    interrupts_.watchTemporary("");
  } else if (touched_) {
    putOriginalBack();
  } else {
    closeHandle();
  }
  allowInterrupts();
}

void FileReplacement::closeHandle() noexcept {
  if (handle_ >= 0 && handle_ != held_.handle) files_.close(handle_);
  handle_ = -1;
}

void FileReplacement::putOriginalBack() noexcept {
  if (handle_ < 0) return;
  std::string_view rest(original_);
  while (!rest.empty()) {
    const IoResult written = files_.writeAt(handle_, original_.size() - rest.size(), rest);
    if (written.error != 0 || written.count == 0) break;
    rest.remove_prefix(written.count);
  }
  // Longer only where the new content was: a cut that could fail is left
  // out where the original's length never changed.
  if (rest.empty() && contentSize_ > original_.size()) {
    files_.setLength(handle_, original_.size());
  }
  closeHandle();
}

}  // namespace droptune
