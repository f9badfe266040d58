#pragma once
// The exclusive lock of a file, held from acquire until the lock is
// destroyed, so that runs on the same drop file go one after the other: each
// reads the file as the one before it left it. The path is resolved once, to
// the file a symbolic link stands for, and the file and its directory are
// held open: the reader and the writer work on what the lock holds. A run
// that waited finds the file replaced (a rename put a new one in its place)
// and locks the new one. The wait is bounded: kWaitSeconds in all, on the
// tick clock.
#include <cstdint>
#include <string>

#include "base/ErrorPlace.h"
#include "platform/FileSystem.h"
#include "platform/TickClock.h"
#include "textfile/HeldFile.h"

namespace droptune {

class FileLock {
 public:
  static constexpr int kWaitSeconds = 5;

  FileLock(FileSystem& files, TickClock& clock) : files_(files), clock_(clock) {}
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Locks the file `path` names now, following symbolic links. Raises the
  // open's refusal at `place` (53 when there is no such file, 75 for what is
  // not a plain file), 70 when another process held it past the wait.
  // Where the file system keeps no lock for the file, the run goes on
  // without one (locked() says so).
  void acquire(const std::string& path, ErrorPlace place);
  // The file held; its handles are the lock's.
  const HeldFile& held() const { return held_; }
  // Whether the file is locked: false where no lock could be had.
  bool locked() const { return locked_; }

  // The name a link stands for, followed as the kernel would (at most 40
  // links); raises a refusal at kReplaceResolveLink.
  static std::string followLinks(FileSystem& files, const std::string& path);

 private:
  void openFile(ErrorPlace place);
  bool waitForLock();
  void closeFile() noexcept;
  void release() noexcept;

  FileSystem& files_;
  TickClock& clock_;
  HeldFile held_;
  bool locked_ = false;
  bool waiting_ = false;
  std::uint32_t waitStart_ = 0;
};

}  // namespace droptune
