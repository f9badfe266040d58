#include "textfile/FileReplacement.h"

#include <algorithm>
#include <array>

#include "base/ErrorNumber.h"
#include "base/RunError.h"

namespace droptune {
namespace {

constexpr std::size_t kWriteAheadBytes = std::size_t{64} << 10;

constexpr int kMaxLinkDepth = 40;

}  // namespace

std::string FileReplacement::directoryOf(const std::string& path) const {
  std::size_t cut = path.size();
  while (cut > 0 && !files_.endsDirectory(path[cut - 1])) --cut;
  return path.substr(0, cut);
}

FileReplacement::~FileReplacement() {
  if (active_) abandon();
}

std::string FileReplacement::followLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    const LinkResult link = files_.readLink(current);
    raiseIfFailed(link.error, ErrorPlace::kReplaceResolveLink);
    if (!link.isLink) return current;
    current = link.target.starts_with('/') ? link.target : directoryOf(current) + link.target;
  }
  return current;  // a loop: the open below reports it
}

void FileReplacement::begin(const std::string& path) {
  target_ = followLinks(path);
  if (!refuseUnwritable()) {
    beginVanished();
    return;
  }
  // A rename would split hard links apart; in place they all see the change.
  if (status_.links > 1 || !beginBeside()) beginInPlace();
}

void FileReplacement::checkWritable(const std::string& path) {
  target_ = followLinks(path);
  refuseUnwritable();
}

// False when the file is gone.
bool FileReplacement::refuseUnwritable() {
  // Opening for writing changes nothing yet, and tells a read-only file.
  const OpenResult probe = files_.openForWriting(target_);
  if (probe.error == error::kFileNotFound) return false;
  raiseIfFailed(probe.error, ErrorPlace::kReplaceCheckWritable);
  files_.close(probe.handle);
  status_ = files_.status(target_);
  raiseIfFailed(status_.error, ErrorPlace::kReplaceStat);
  // A file nobody may write is read-only, also to a process that could
  // write it anyway (root), as a read-only file is to everyone on DOS.
  if ((status_.mode & 0222) == 0) {
    throw RunError(error::kAccessDenied, ErrorPlace::kReplaceReadOnly);
  }
  return true;
}

// A sibling file that will take the original's place, unnamed where the
// file system allows, so that nothing is left of it if the process is
// killed or the power fails before it is complete. False when that cannot
// be done here: the directory refuses new files, or the new file cannot
// have the original's owner (sticky directories, another owner), access
// control list or extended attributes.
bool FileReplacement::beginBeside() {
  const OpenResult unnamed = files_.createUnnamed(directoryOf(target_));
  if (unnamed.error == 0) {
    handle_ = unnamed.handle;
    unnamed_ = true;
  } else if (!beginNamed()) {
    return false;
  }
  active_ = true;
  const int copied = files_.copyAttributes(handle_, status_);
  if (copied != error::kAccessDenied) raiseIfFailed(copied, ErrorPlace::kReplaceSetMode);
  const int access = copied == 0 ? files_.copyAccess(target_, handle_) : copied;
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
  temporary_ = directoryOf(target_) + ".droptune-" + files_.uniqueSuffix();
  interrupts_.watchTemporary(temporary_);
  const OpenResult temp = files_.createExclusive(temporary_);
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
  const OpenResult created = files_.createFile(target_);
  raiseIfFailed(created.error, ErrorPlace::kReplaceCreateVanished);
  interrupts_.watchTemporary(target_);
  handle_ = created.handle;
  inPlace_ = true;
  created_ = true;
  active_ = true;
}

void FileReplacement::beginInPlace() {
  keepOriginal();
  const OpenResult opened = files_.openForWriting(target_);
  raiseIfFailed(opened.error, ErrorPlace::kReplaceInPlaceOpen);
  handle_ = opened.handle;
  inPlace_ = true;
  active_ = true;
}

void FileReplacement::keepOriginal() {
  const OpenResult opened = files_.openForReading(target_);
  raiseIfFailed(opened.error, ErrorPlace::kReplaceKeepOriginal);
  std::array<char, 65536> buffer{};
  for (;;) {
    const IoResult read =
        files_.readAt(opened.handle, original_.size(), buffer.data(), buffer.size());
    if (read.error != 0) {
      files_.close(opened.handle);
      throw RunError(read.error, ErrorPlace::kReplaceKeepOriginalRead);
    }
    if (read.count == 0) break;
    original_.append(buffer.data(), read.count);
  }
  files_.close(opened.handle);
}

void FileReplacement::add(std::string_view bytes) {
  content_.append(bytes);
  if (!inPlace_ && aheadError_ == 0 && content_.size() >= kWriteAheadBytes) writeAhead();
}

// One step of a large new content. Bytes already written turn any failure
// into the short write that a single write of everything would have seen.
void FileReplacement::writeAhead() {
  const IoResult written = files_.write(handle_, content_);
  if (written.error != 0 && writtenAhead_ == 0) {
    aheadError_ = written.error;
    aheadPlace_ = ErrorPlace::kReplaceWrite;
  } else if (written.error != 0 || written.count < content_.size()) {
    aheadError_ = error::kDiskFull;
    aheadPlace_ = ErrorPlace::kReplaceShortWrite;
  } else {
    writtenAhead_ += written.count;
    content_.clear();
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
  const int closed = files_.close(handle_);
  handle_ = -1;
  raiseIfFailed(closed, ErrorPlace::kReplaceClose);
  if (!inPlace_) {
    raiseIfFailed(files_.rename(temporary_, target_), ErrorPlace::kReplaceRename);
    interrupts_.watchTemporary("");
  }
  if (created_) interrupts_.watchTemporary("");  // whole now: it stays
  active_ = false;
  allowInterrupts();  // an interrupt held back acts here
  // The new file is in place; a power loss must not bring the old one back.
  if (!inPlace_ || created_) {
    raiseIfFailed(files_.flushDirectory(directoryOf(target_)), ErrorPlace::kReplaceFlushDirectory);
  }
}

// A rewrite cut short by a size limit or a full disk could not be put back
// either. So nothing changes before the limit allows the larger of the two
// contents and the room for it is set aside; the new content goes over the
// old and the file is cut to it last, keeping the room for a put-back.
void FileReplacement::rewriteInPlace() {
  const std::uint64_t needed = std::max(original_.size(), content_.size());
  if (needed > files_.sizeLimit()) throw RunError(error::kDiskFull, ErrorPlace::kReplaceSizeLimit);
  raiseIfFailed(files_.reserve(handle_, needed), ErrorPlace::kReplaceReserve);
  holdInterrupts();
  touched_ = !created_;
  const IoResult written = files_.writeAt(handle_, 0, content_);
  raiseIfFailed(written.error, ErrorPlace::kReplaceWrite);
  if (written.count < content_.size()) {
    throw RunError(error::kDiskFull, ErrorPlace::kReplaceShortWrite);
  }
  // Only a shorter file needs cutting (or one made meanwhile by another); a
  // longer one ends where the writing did, with no cut left to fail.
  if (created_ || content_.size() < original_.size()) {
    raiseIfFailed(files_.setLength(handle_, content_.size()), ErrorPlace::kReplaceInPlaceCut);
  }
}

// The unnamed new file gets its temporary name only now, just before the
// rename, so an interrupt can only find it in that moment.
void FileReplacement::nameTheNewFile() {
  const std::string name = directoryOf(target_) + ".droptune-" + files_.uniqueSuffix();
  interrupts_.watchTemporary(name);
  const int named = files_.giveName(handle_, name);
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
    files_.remove(created_ ? target_ : temporary_);
    interrupts_.watchTemporary("");
  } else if (touched_) {
    putOriginalBack();
  } else {
    closeHandle();
  }
  allowInterrupts();
}

void FileReplacement::closeHandle() noexcept {
  if (handle_ >= 0) files_.close(handle_);
  handle_ = -1;
}

void FileReplacement::putOriginalBack() noexcept {
  if (handle_ < 0) {
    const OpenResult reopened = files_.openForWriting(target_);
    if (reopened.error != 0) return;
    handle_ = reopened.handle;
  }
  std::string_view rest(original_);
  while (!rest.empty()) {
    const IoResult written = files_.writeAt(handle_, original_.size() - rest.size(), rest);
    if (written.error != 0 || written.count == 0) break;
    rest.remove_prefix(written.count);
  }
  // Longer only where the new content was: a cut that could fail is left
  // out where the original's length never changed.
  if (rest.empty() && content_.size() > original_.size()) {
    files_.setLength(handle_, original_.size());
  }
  closeHandle();
}

}  // namespace droptune
