#pragma once
// Ends the process cleanly on Ctrl+C, Ctrl+Break, the closing of the console
// window, logoff and shutdown. Windows runs the handler on a thread of its
// own while the program goes on, so the handler first waits out a hold (a
// file being rewritten in place), then removes the watched temporary file,
// shows the watched console's cursor again and ends the process with
// STATUS_CONTROL_C_EXIT (0xC000013A), the status the system itself gives a
// console program that Ctrl+C ends. The handler can only reach process-wide
// state, so that state is kept here; nothing else in the program is.
#include <string>
#include <string_view>

#include "platform/Interrupts.h"

namespace droptune::windows {

class ConsoleControl : public Interrupts {
 public:
  static constexpr unsigned long kInterruptedStatus = 0xC000013A;

  ConsoleControl();
  ~ConsoleControl() override;
  ConsoleControl(const ConsoleControl&) = delete;
  ConsoleControl& operator=(const ConsoleControl&) = delete;

  void hold() override;
  void allow() override;
  void watchTemporary(const std::string& path) override;
  // `terminal` is a console screen-buffer handle, whose cursor is shown
  // again; `restore` is written to it as well when not empty.
  void watchTerminal(TerminalHandle terminal, std::string_view restore) override;
};

}  // namespace droptune::windows
