#pragma once
// Writes that must not hang the way out of the program: a terminal stopped
// with Ctrl-S (XOFF) takes nothing until it is started again, and a blocked
// write in a signal handler would leave the process unkillable but for
// SIGKILL. Async-signal-safe, so the handler can use it.
#include <cstddef>

namespace droptune::posix {

// Writes `length` bytes to `fd`, waiting at most `milliseconds` at a time
// for it to take more: a slow terminal gets them all, a stopped one is given
// up on. False when it gave up or the descriptor failed.
bool writeWithin(int fd, const char* bytes, std::size_t length, int milliseconds);

// How long the way out waits for a terminal.
inline constexpr int kWayOutMilliseconds = 200;

}  // namespace droptune::posix
