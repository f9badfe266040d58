#include "textfile/FileLock.h"

#include "base/RunError.h"

namespace droptune {

FileLock::~FileLock() { release(); }

void FileLock::acquire(const std::string& path, ErrorPlace place) {
  int waitLeft = kWaitMilliseconds;
  for (;;) {
    const OpenResult opened = files_.openForReading(path);
    raiseIfFailed(opened.error, place);
    handle_ = opened.handle;
    raiseIfFailed(files_.lock(handle_, waitLeft), ErrorPlace::kLockWait);
    const FileStatus locked = files_.statusOf(handle_);
    raiseIfFailed(locked.error, ErrorPlace::kLockStatus);
    const FileStatus named = files_.status(path);
    if (named.error == 0 && named.identity == locked.identity) return;
    // Replaced (or removed) while this run waited: what the name stands for
    // now is the file to lock.
    release();
  }
}

void FileLock::release() noexcept {
  if (handle_ < 0) return;
  files_.close(handle_);  // only read: a failing close loses nothing
  handle_ = -1;
}

}  // namespace droptune
