#include "textfile/FileReplacement.h"

#include <array>

#include "base/ErrorNumber.h"
#include "base/RunError.h"

namespace droptune {
namespace {

constexpr int kMaxLinkDepth = 40;

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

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
  // Opening for writing changes nothing yet, and tells a read-only file. A
  // file gone since it was read has nothing to keep: it is written as new.
  const OpenResult probe = files_.openForWriting(target_);
  if (probe.error != error::kFileNotFound) {
    raiseIfFailed(probe.error, ErrorPlace::kReplaceCheckWritable);
    files_.close(probe.handle);
    status_ = files_.status(target_);
    raiseIfFailed(status_.error, ErrorPlace::kReplaceStat);
    // A file nobody may write is read-only, also to a process that could
    // write it anyway (root), as a read-only file is to everyone on DOS.
    if ((status_.mode & 0222) == 0) {
      throw RunError(error::kAccessDenied, ErrorPlace::kReplaceCheckWritable);
    }
  } else {
    status_.error = error::kFileNotFound;
  }
  temporary_ = directoryOf(target_) + "." + baseNameOf(target_) + ".droptune-" +
               files_.uniqueSuffix();
  const OpenResult temp = files_.createExclusive(temporary_);
  const bool directoryRefuses =
      temp.error == error::kAccessDenied || temp.error == error::kWriteProtected;
  if (directoryRefuses && status_.error == 0) {
    temporary_.clear();
    beginInPlace();
    return;
  }
  if (temp.error != 0) temporary_.clear();
  raiseIfFailed(temp.error, ErrorPlace::kReplaceCreateTemp);
  handle_ = temp.handle;
  active_ = true;
}

void FileReplacement::beginInPlace() {
  keepOriginal();
  const OpenResult opened = files_.openForWriting(target_);
  raiseIfFailed(opened.error, ErrorPlace::kReplaceCheckWritable);
  handle_ = opened.handle;
  inPlace_ = true;
  active_ = true;
  raiseIfFailed(files_.rewindAndCut(handle_), ErrorPlace::kReplaceInPlaceCut);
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
      throw RunError(read.error, ErrorPlace::kReplaceKeepOriginal);
    }
    if (read.count == 0) break;
    original_.append(buffer.data(), read.count);
  }
  files_.close(opened.handle);
}

void FileReplacement::commit() {
  if (inPlace_) {
    raiseIfFailed(files_.cutAtPosition(handle_), ErrorPlace::kWriterCloseCut);
    raiseIfFailed(files_.flush(handle_), ErrorPlace::kReplaceFlush);
  } else {
    raiseIfFailed(files_.flush(handle_), ErrorPlace::kReplaceFlush);
    if (status_.error == 0) {
      raiseIfFailed(files_.copyAttributes(handle_, status_), ErrorPlace::kReplaceSetMode);
    }
  }
  const int closed = files_.close(handle_);
  handle_ = -1;
  raiseIfFailed(closed, ErrorPlace::kReplaceClose);
  if (!inPlace_) raiseIfFailed(files_.rename(temporary_, target_), ErrorPlace::kReplaceRename);
  active_ = false;
}

void FileReplacement::abandon() noexcept {
  active_ = false;
  if (!inPlace_) {
    if (handle_ >= 0) files_.close(handle_);
    files_.remove(temporary_);
    return;
  }
  if (handle_ < 0) {
    const OpenResult reopened = files_.openForWriting(target_);
    if (reopened.error != 0) return;
    handle_ = reopened.handle;
  }
  if (files_.rewindAndCut(handle_) == 0 && !original_.empty()) {
    std::string_view rest(original_);
    while (!rest.empty()) {
      const IoResult written = files_.write(handle_, rest);
      if (written.error != 0 || written.count == 0) break;
      rest.remove_prefix(written.count);
    }
  }
  files_.close(handle_);
  handle_ = -1;
}

}  // namespace droptune
