#include "textfile/FileLock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/ErrorNumber.h"
#include "base/RunError.h"

namespace droptune {
namespace {

constexpr int kMaxLinkDepth = 40;
// Whole ticks, rounded up: the wait is never shorter than promised.
const auto kWaitTicks =
    static_cast<std::uint32_t>(std::ceil(FileLock::kWaitSeconds * TickClock::kTicksPerSecond));
constexpr int kLongestPause = 16;  // idles between two tries, at most

}  // namespace

FileLock::~FileLock() { release(); }

std::string FileLock::followLinks(FileSystem& files, const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    const LinkResult link = files.readLink(current);
    raiseIfFailed(link.error, ErrorPlace::kReplaceResolveLink);
    if (!link.isLink) return current;
    std::size_t cut = current.size();
    while (cut > 0 && !files.endsDirectory(current[cut - 1])) --cut;
    current = link.target.starts_with('/') ? link.target : current.substr(0, cut) + link.target;
  }
  return current;  // a loop: the open reports it
}

void FileLock::acquire(const std::string& path, ErrorPlace place) {
  const std::string target = followLinks(files_, path);
  std::size_t cut = target.size();
  while (cut > 0 && !files_.endsDirectory(target[cut - 1])) --cut;
  held_.directory = target.substr(0, cut);
  held_.name = target.substr(cut);
  const OpenResult directory = files_.openDirectory(held_.directory);
  raiseIfFailed(directory.error, place);
  held_.directoryHandle = directory.handle;
  // A path ending in a separator names the directory itself.
  if (held_.name.empty()) throw RunError(error::kAccessDenied, place);
  for (;;) {
    openFile(place);
    if (!waitForLock()) {
      RunError failure(error::kWriteProtected, ErrorPlace::kLockWait);
      failure.setDetail(files_.lockHolder(held_.handle));
      throw failure;
    }
    const FileStatus locked = files_.statusOf(held_.handle);
    raiseIfFailed(locked.error, ErrorPlace::kLockStatus);
    // A directory, device or pipe is no drop file, as on DOS.
    if (locked.kind != EntryKind::kFile) throw RunError(error::kAccessDenied, place);
    const FileStatus named = files_.entryStatus(held_.directoryHandle, held_.name);
    if (named.error != 0 && named.error != error::kFileNotFound) {
      throw RunError(named.error, ErrorPlace::kLockStatus);
    }
    if (named.error == 0 && named.identity == locked.identity) {
      held_.status = locked;
      // Holding the lock, no run on this file is between naming its new file
      // and the rename: what a killed one left there can go. A refusal
      // changes nothing for this run.
      if (locked_) files_.removeLeftovers(held_.directoryHandle);
      return;
    }
    // Replaced (or removed) while this run waited: what the name stands for
    // now is the file to lock.
    closeFile();
  }
}

void FileLock::openFile(ErrorPlace place) {
  const OpenResult opened = files_.openToRewrite(held_.directoryHandle, held_.name);
  raiseIfFailed(opened.error, place);
  held_.handle = opened.handle;
  held_.writeError = opened.writeError;
}

// True once the lock is held, or known not to be had here; false when
// another process held it for the whole wait. The pause between tries grows,
// so a long wait costs few tries.
bool FileLock::waitForLock() {
  int pause = 1;
  for (;;) {
    const LockResult tried = files_.tryLock(held_.handle);
    raiseIfFailed(tried.error, ErrorPlace::kLockTry);
    if (tried.state != LockState::kBusy) {
      locked_ = tried.state == LockState::kHeld;
      return true;
    }
    // The wait is counted from the first refusal, over every file locked.
    if (!waiting_) {
      waitStart_ = clock_.ticks();
      waiting_ = true;
    } else if (clock_.ticks() - waitStart_ >= kWaitTicks) {
      return false;
    }
    for (int i = 0; i < pause; ++i) clock_.idle();
    pause = std::min(pause * 2, kLongestPause);
  }
}

void FileLock::closeFile() noexcept {
  if (held_.handle < 0) return;
  files_.close(held_.handle);  // written only through the writer, which flushed
  held_.handle = -1;
  locked_ = false;
}

void FileLock::release() noexcept {
  closeFile();
  if (held_.directoryHandle >= 0) files_.close(held_.directoryHandle);
  held_.directoryHandle = -1;
}

}  // namespace droptune
