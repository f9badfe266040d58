#pragma once
// The exclusive lock of a file, held from acquire until the lock is
// destroyed, so that runs on the same drop file go one after the other: each
// reads the file as the one before it left it. A run that waited finds the
// file replaced (a rename put a new one in its place) and locks the new one.
// The wait is bounded: kWaitMilliseconds in all.
#include <string>

#include "base/ErrorPlace.h"
#include "platform/FileSystem.h"

namespace droptune {

class FileLock {
 public:
  static constexpr int kWaitMilliseconds = 5000;

  explicit FileLock(FileSystem& files) : files_(files) {}
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Locks the file `path` names now. Raises the open's refusal at `place`
  // (53 when there is no such file), 70 when another process held it past
  // the wait.
  void acquire(const std::string& path, ErrorPlace place);

 private:
  void release() noexcept;

  FileSystem& files_;
  FileHandle handle_ = -1;
};

}  // namespace droptune
