#include "companion/DoorName.h"

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "platform/FileSystem.h"

namespace droptune {
namespace {

int readAll(FileSystem& files, const OpenResult& opened, std::string& bytes) {
  if (opened.error != 0) return opened.error;
  bytes.clear();
  char buffer[16384];
  int error = 0;
  for (;;) {
    const IoResult read = files.readAt(opened.handle, bytes.size(), buffer, sizeof buffer);
    if (read.error != 0) error = read.error;
    if (read.error != 0 || read.count == 0) break;
    bytes.append(buffer, read.count);
    if (bytes.size() > kMaxLineLength * 64) {
      error = error::kLineTooLong;  // no drop file is this long
      break;
    }
  }
  files.close(opened.handle);
  return error;
}

int readAll(FileSystem& files, const std::string& path, std::string& bytes) {
  return readAll(files, files.openForReading(path), bytes);
}

}  // namespace

DoorName::DoorName(FileSystem& files, const std::string& dropFile, const std::string& name)
    : files_(files), dropFile_(dropFile), name_(name) {
  std::size_t end = dropFile.size();
  while (end > 0 && !files.endsDirectory(dropFile[end - 1])) --end;
  path_ = dropFile.substr(0, end) + name;
}

DoorName::Standing DoorName::standing() {
  const FileStatus name = files_.status(path_);
  if (name.error != 0) return Standing::kFree;
  const FileStatus drop = files_.status(dropFile_);
  if (drop.error == 0 && name.identity == drop.identity) return Standing::kTheDropFile;
  return Standing::kAnotherFile;
}

DoorName::Made DoorName::make() {
  const Standing now = standing();
  if (now == Standing::kTheDropFile) return made_ = Made::kNothing;
  if (now == Standing::kAnotherFile) throw RunError(error::kFileExists, ErrorPlace::kDoorName);
  if (files_.makeLink(dropFile_, path_) == 0) return made_ = Made::kLink;
  // Something took the name meanwhile: it is not ours to replace.
  if (files_.status(path_).error == 0) throw RunError(error::kFileExists, ErrorPlace::kDoorName);
  copy();
  return made_ = Made::kCopy;
}

std::string DoorName::copy() {
  std::string bytes;
  if (const int error = readAll(files_, dropFile_, bytes); error != 0) {
    throw RunError(error, ErrorPlace::kDoorNameCopy);
  }
  const OpenResult opened = files_.createExclusive(path_);
  if (opened.error != 0) throw RunError(opened.error, ErrorPlace::kDoorNameCopy);
  std::string_view left = bytes;
  int error = 0;
  while (!left.empty() && error == 0) {
    const IoResult written = files_.write(opened.handle, left);
    error = written.error != 0 ? written.error : written.count == 0 ? error::kDiskFull : 0;
    left.remove_prefix(std::min(written.count, left.size()));
  }
  // The door should read it as it reads the drop file; an owner that cannot
  // be given leaves the copy the caller's own.
  const FileStatus drop = files_.status(dropFile_);
  if (error == 0 && drop.error == 0) files_.copyAttributes(opened.handle, drop);
  if (const int closed = files_.close(opened.handle); error == 0) error = closed;
  if (error != 0) {
    files_.remove(path_);
    throw RunError(error, ErrorPlace::kDoorNameCopy);
  }
  return bytes;
}

std::optional<std::string> DoorName::doorContent() {
  if (made_ == Made::kNothing || standing() != Standing::kAnotherFile) return std::nullopt;
  std::string door;
  std::string drop;
  // Made a hard link or a copy, never a symbolic link: a link there now was
  // put by whoever may write the folder, and its target is not the door's
  // to hand to the BBS. So the name is opened where it lies, not followed.
  const OpenResult directory = files_.openDirectory(path_.substr(0, path_.size() - name_.size()));
  if (directory.error != 0) throw RunError(directory.error, ErrorPlace::kDoorNameCopy);
  const int read = readAll(files_, files_.openToRead(directory.handle, name_), door);
  files_.close(directory.handle);
  // Its directory was there: a name that cannot be followed is a link.
  if (read == error::kPathNotFound) throw RunError(error::kAccessDenied, ErrorPlace::kReaderOpen);
  if (read != 0) throw RunError(read, ErrorPlace::kDoorNameCopy);
  if (const int error = readAll(files_, dropFile_, drop); error != 0) {
    throw RunError(error, ErrorPlace::kDoorNameCopy);
  }
  if (door == drop) return std::nullopt;
  return door;
}

int DoorName::remove() {
  if (made_ == Made::kNothing) return 0;
  made_ = Made::kNothing;
  const int error = files_.remove(path_);
  return error == error::kFileNotFound ? 0 : error;
}

std::string DoorName::refusal() const {
  return "--name " + name_ + ": " + path_ + " exists and is another file; it is not overwritten";
}

}  // namespace droptune
