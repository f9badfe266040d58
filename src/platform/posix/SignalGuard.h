#pragma once
// Ends the process cleanly on SIGINT, SIGTERM and SIGHUP: the temporary file
// of a replacement in progress is removed, the terminal's cursor is shown
// again, and the status is 128 + the signal number. The handler only does
// async-signal-safe work on state prepared before the signal can arrive, so
// that state is process-wide by necessity; nothing else in the program is.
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
};

}  // namespace droptune::posix
