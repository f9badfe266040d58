#pragma once
// Ends the process cleanly on every signal that would end it (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, the real-time ones
// and the rest): the watched temporary file is removed, the watched
// terminal put right, and the status is 128 + the signal number. A signal
// the caller ignores stays ignored; a crash of the program itself ends it as
// the signal does. The handler only does async-signal-safe work on state
// prepared before the signal can arrive, so that state is process-wide by
// necessity; nothing else in the program is. Holding blocks them all. While
// the guard lives, a file-size limit makes a write fail (a full disk, error
// 61) instead of killing the process with SIGXFSZ, and a closed pipe makes a
// write fail instead of killing it with SIGPIPE.
#include <signal.h>

#include <string>

#include "platform/Interrupts.h"

namespace droptune::posix {

class SignalGuard : public Interrupts {
 public:
  SignalGuard();
  ~SignalGuard() override;
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  void hold() override;
  void allow() override;
  void watchTemporary(const std::string& path) override;
  void watchTerminal(TerminalHandle terminal, std::string_view restore) override;

 private:
  sigset_t callerMask_{};  // as hold found it
};

}  // namespace droptune::posix
