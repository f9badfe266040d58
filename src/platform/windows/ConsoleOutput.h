#pragma once
// Standard output as the console device, or standard error for the report
// lines, written with the host's own calls (no C runtime text mode). To a
// file or pipe the bytes go unchanged. To a console, which would show raw
// CP437 bytes in its own code page, they go as wide characters (bytes of
// 0x80 and above as their CP437 characters, escape sequences as they are), with
// virtual-terminal processing switched on so that the banner's escape
// sequences are interpreted; the console's mode is restored at the end.
// Report lines end in LF alone, as on every host; consoles and editors take it.
#include <string_view>

#include "platform/ByteSink.h"

namespace droptune::windows {

class ConsoleOutput : public ByteSink {
 public:
  // `which` is STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
  explicit ConsoleOutput(unsigned long which);
  ~ConsoleOutput() override;
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  // Gives up silently when the host refuses the bytes.
  void write(std::string_view bytes) override;

 private:
  void* handle_;
  bool console_ = false;
  unsigned long savedMode_ = 0;
};

}  // namespace droptune::windows
