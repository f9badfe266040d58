#pragma once
// The name a door opens its drop file by when it is not the one the BBS
// wrote (--name): NAME in the drop file's directory, made to stand for the
// converted file as a further link to it, or as a copy where the file
// system keeps one name per file. Only a name this made is removed, and a
// name that stands for another file is never touched.
#include <optional>
#include <string>

namespace droptune {

class FileSystem;

class DoorName {
 public:
  enum class Standing { kFree, kTheDropFile, kAnotherFile };
  enum class Made { kNothing, kLink, kCopy };

  // `dropFile` is the drop file's path as found.
  DoorName(FileSystem& files, const std::string& dropFile, const std::string& name);

  // NAME in the drop file's directory.
  const std::string& path() const { return path_; }
  const std::string& dropFile() const { return dropFile_; }
  // What the name stands for now.
  Standing standing();
  // Makes the name stand for the drop file, as it is now. Raises 58 when
  // the name stands for another file, and a copy's failures (the copy is
  // then gone).
  Made make();
  // After the door: the name's bytes when it no longer is the drop file
  // (a copy, or a link the door replaced) and they differ from the drop
  // file's; nothing otherwise. Raises the reading's failures.
  std::optional<std::string> doorContent();
  // Takes over what an earlier make made (in another DoorName).
  void adopt(Made made) { made_ = made; }
  // Removes the name if make made it; the error number, 0 when done.
  int remove();
  // Why make refused, in words.
  std::string refusal() const;

 private:
  std::string copy();

  FileSystem& files_;
  std::string dropFile_;
  std::string name_;
  std::string path_;
  Made made_ = Made::kNothing;
};

}  // namespace droptune
