#pragma once
// What an interrupt (Ctrl+C, a hang-up, a request to end) must not leave
// behind, and the stretches it must wait for. On an interrupt the host ends
// the process after removing the watched temporary file and putting the
// watched terminal right. The core says what to watch and when to hold;
// only the host knows how an interrupt arrives.
#include <cstdint>
#include <string>
#include <string_view>

namespace droptune {

// The host's handle of a terminal: a descriptor, or a console handle.
using TerminalHandle = std::intptr_t;
inline constexpr TerminalHandle kNoTerminal = -1;

class Interrupts {
 public:
  virtual ~Interrupts() = default;

  // Interrupts wait from hold until allow: a file rewritten in place has no
  // other copy, so it is made whole first, and a new file given its name is
  // renamed first. One that came meanwhile acts inside allow. Calls do not
  // nest.
  virtual void hold() = 0;
  virtual void allow() = 0;
  // The temporary file to remove on an interrupt; "" for none. Watched
  // before the file is created, so no moment is left in which it could stay.
  virtual void watchTemporary(const std::string& path) = 0;
  // The terminal to put right on an interrupt by sending it `restore`;
  // kNoTerminal for none. Watched before the terminal is changed.
  virtual void watchTerminal(TerminalHandle terminal, std::string_view restore) = 0;
};

}  // namespace droptune
