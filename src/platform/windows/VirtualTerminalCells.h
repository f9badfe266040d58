#pragma once
// The escape sequences of the banner stream, for a console that refuses
// virtual-terminal processing (Windows 7 and 8.1): what a terminal would
// show is handed on as runs of cells with their console attribute, so the
// sysop sees the picture, never the raw sequences. Knows cursor position
// (CUP), its save and restore, cursor moves, the colours and intensity of
// SGR, CR and LF, and wraps at the right edge as a terminal does; other
// sequences are dropped. Rows and columns count from 0 at the window's
// top left. State carries over from one write to the next.
#include <string>
#include <string_view>

namespace droptune::windows {

class VirtualTerminalCells {
 public:
  class Target {
   public:
    virtual ~Target() = default;
    // `text` in cells from (`row`, `column`) on, all with `attribute`.
    virtual void put(int row, int column, std::wstring_view text, unsigned short attribute) = 0;
    virtual void moveCursor(int row, int column) = 0;
  };

  VirtualTerminalCells(Target& target, int width, int height)
      : target_(target), width_(width), height_(height) {}

  // CP437 bytes, as the banner stream holds them.
  void write(std::string_view bytes);

 private:
  void flushRun();
  void control(char c);
  void sequence(char final);
  void selectGraphics();
  int parameter(std::size_t index, int otherwise) const;
  unsigned short attribute() const;

  Target& target_;
  int width_;
  int height_;
  int row_ = 0;
  int column_ = 0;
  int savedRow_ = 0;
  int savedColumn_ = 0;
  int foreground_ = 7;  // ANSI colour numbers
  int background_ = 0;
  bool bold_ = false;
  enum class State { kText, kEscape, kSequence } state_ = State::kText;
  std::string parameters_;
  std::wstring run_;  // text not yet handed on, from runRow_, runColumn_
  int runRow_ = 0;
  int runColumn_ = 0;
};

}  // namespace droptune::windows
