#include "platform/posix/BoundedWrite.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace droptune::posix {
namespace {

long millisecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

}  // namespace

// Waits for room before every write, so even a blocking descriptor only
// blocks for as long as a terminal with room takes the bytes.
bool writeWithin(int fd, const char* bytes, std::size_t length, int milliseconds) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (length > 0) {
    const long left = milliseconds - millisecondsSince(start);
    if (left <= 0) return false;
    pollfd ready{fd, POLLOUT, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0 || (ready.revents & POLLOUT) == 0) return false;
    const ssize_t written = write(fd, bytes, length);
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) return false;
    bytes += written;
    length -= static_cast<std::size_t>(written);
    clock_gettime(CLOCK_MONOTONIC, &start);  // it moves: the wait starts again
  }
  return true;
}

}  // namespace droptune::posix
