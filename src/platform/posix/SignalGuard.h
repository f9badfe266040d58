#pragma once
// Ends the process cleanly on SIGINT, SIGTERM and SIGHUP: the temporary file
// of a replacement in progress is removed, the terminal's cursor is shown
// again, and the status is 128 + the signal number. The handler only does
// async-signal-safe work on state prepared before the signal can arrive, so
// that state is process-wide by necessity; nothing else in the program is.
// While the guard lives, a file-size limit makes a write fail (a full disk,
// error 61) instead of killing the process with SIGXFSZ, and a closed pipe
// makes a write fail instead of killing it with SIGPIPE.
#include <string>

namespace droptune::posix {

class SignalGuard {
 public:
  SignalGuard();
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // The terminal on which the cursor is shown again; -1 for none.
  static void watchTerminal(int descriptor);
  // A temporary file to remove when interrupted; "" for none. Set before the
  // file is created, so no moment is left in which it could stay behind.
  static void watchTemporary(const std::string& path);
  // Holds the three signals back until allowSignals: a file rewritten in
  // place has no other copy on disk, so it is made whole (written or put
  // back) before an interrupt may end the process. A signal that came
  // meanwhile acts inside allowSignals. Calls do not nest.
  static void holdSignals();
  static void allowSignals();
};

}  // namespace droptune::posix
