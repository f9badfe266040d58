#pragma once
// A file found once and held open for a whole run: the directory it lies in,
// held too, so every later step names it there whatever its path comes to
// stand for, and the one handle that serves the lock, the reads, the write
// check and, in place, the writes.
#include <string>

#include "platform/FileSystem.h"

namespace droptune {

struct HeldFile {
  std::string directory;  // as the core names it: "" or ending in a separator
  std::string name;       // the last component, a symbolic link followed
  FileHandle directoryHandle = -1;
  FileHandle handle = -1;
  int writeError = 0;  // why the handle only reads, 0 when it writes too
  FileStatus status;   // as the lock found it

  std::string path() const { return directory + name; }
};

}  // namespace droptune
