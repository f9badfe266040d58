#pragma once
// Ends the process cleanly on every signal that would end it (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, the real-time ones
// and the rest) while there is something to put right: the watched
// temporary file is removed, the watched terminal put right, and the status
// is 128 + the signal number. Holding blocks them with one call and allowing
// puts back the mask it found, so the critical few calls need no handler:
// one that came meanwhile ends the run there, with 128 + N. The handlers are
// installed only when blocking cannot do the job: with a terminal watched,
// or a named file watched outside a hold. Elsewhere a signal has nothing to
// spoil and ends the process as its default does. A signal the caller
// ignores or blocks stays so; a crash of the program itself ends it as the
// signal does. The handler only does async-signal-safe work on state
// prepared before the signal can arrive, so that state is process-wide by
// necessity; nothing else in the program is. While the guard lives, a
// file-size limit makes a write fail (a full disk, error 61) instead of
// killing the process with SIGXFSZ, and a closed pipe makes a write fail
// instead of killing it with SIGPIPE.
#include <signal.h>

#include <string>

#include "platform/Interrupts.h"

namespace droptune::posix {

class SignalGuard : public Interrupts {
 public:
  // kHandBack puts the caller's handling back when the guard ends (a program
  // runs on, or starts another); kProcessExits leaves it, the process ending
  // with the guard, and blocks SIGPIPE and SIGXFSZ instead of ignoring them,
  // which fails a write the same way in one call.
  enum class Ending { kHandBack, kProcessExits };

  explicit SignalGuard(Ending ending = Ending::kHandBack);
  ~SignalGuard() override;
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  void hold() override;
  void allow() override;
  void watchTemporary(const std::string& path) override;
  void watchTerminal(TerminalHandle terminal, std::string_view restore) override;

 private:
  void publish(const std::string& path);

  Ending ending_;
  sigset_t callerMask_{};  // as hold found it
  bool holding_ = false;
  // The file watched while a hold keeps every handled signal waiting and no
  // handler is set: only allow can act then, and it reads the name here.
  std::string heldPath_;
};

}  // namespace droptune::posix
