#pragma once
// Standard output as the console device, or standard error for the report
// lines, written with the host's own calls (no C runtime text mode). To a
// file or pipe the bytes go unchanged. To a console, which would show raw
// CP437 bytes in its own code page, they go as wide characters (bytes of
// 0x80 and above as their CP437 characters, escape sequences as they are), with
// virtual-terminal processing switched on so that the banner's escape
// sequences are interpreted; the console's mode is restored at the end. A
// console that refuses that processing (Windows 7, 8.1) gets standard
// output drawn as cells instead (VirtualTerminalCells), so it shows the
// banner's picture rather than its sequences.
// Report lines end in LF alone, as on every host; consoles and editors take it.
// Standard error carries UTF-8 (names made so by WindowsFileSystem's
// reportText), which a console shows as its characters and a log keeps.
#include <memory>
#include <string_view>

#include "platform/ByteSink.h"
#include "platform/windows/VirtualTerminalCells.h"

namespace droptune::windows {

class ConsoleOutput : public ByteSink, private VirtualTerminalCells::Target {
 public:
  // `which` is STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
  explicit ConsoleOutput(unsigned long which);
  ~ConsoleOutput() override;
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  // Gives up silently when the host refuses the bytes.
  void write(std::string_view bytes) override;

 private:
  void put(int row, int column, std::wstring_view text, unsigned short attribute) override;
  void moveCursor(int row, int column) override;

  void* handle_;
  bool utf8_;
  std::unique_ptr<VirtualTerminalCells> cells_;  // when the console refuses sequences
  short windowTop_ = 0;
  short windowLeft_ = 0;
  bool console_ = false;
  unsigned long savedMode_ = 0;
};

}  // namespace droptune::windows
