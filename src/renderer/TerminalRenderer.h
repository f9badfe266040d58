#pragma once
// Turns display changes into the bytes an ANSI terminal needs. It does no I/O
// and reads no environment: the same changes always give the same bytes.
//
// Every drawing starts from an absolute cursor position and a complete SGR,
// since the banner on standard output moves the terminal's cursor and changes
// its colours behind the screen's back. No byte from the screen ever reaches
// the terminal as a control byte.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Display.h"
#include "renderer/TerminalPicture.h"

namespace droptune {

class TerminalRenderer {
 public:
  // How many batches a display takes into one frame at most. With a mark a
  // batch, two screens of 80 x 25 go by between frames, so a run of marks
  // has the terminal scroll and draw at most one screen of every two, not
  // every row; a frame is still a fraction of a millisecond of rules.
  static constexpr int kBatchesPerFrame = 4096;

  // `utf8`: glyphs as the Unicode forms of the CP437 bytes, else as the bytes
  // themselves. `rows` x `columns` is the terminal's size.
  TerminalRenderer(bool utf8, int rows, int columns);

  // Hides the cursor.
  std::string takeOver() const;
  // The bytes for one batch, in order. A cursor move to where the batch's
  // text has just left the terminal's cursor sends nothing.
  std::string render(const std::vector<DisplayChange>& changes) const;
  // One frame, as a remote terminal gets one: the bytes that bring a
  // terminal showing `shown` to `wanted`, however many changes `wanted` took
  // to get there. First the scrolls `wanted` counted (cells that no change
  // knows, drawn by other output, move with the terminal's own), then each
  // known cell of `wanted` the terminal does not show yet, in runs along the
  // rows, then the cursor where the last change left it. `shown` becomes
  // what the terminal then shows.
  std::string frame(TerminalPicture& shown, TerminalPicture& wanted) const;
  // Plain colours, the cursor at row/column and shown again.
  std::string release(int row, int column) const;
  // Plain colours and the cursor shown again where it stands.
  std::string showCursor() const;

  // The SGR for a PC attribute byte: the PC colours as their ANSI equals
  // (PC 1 blue is ANSI 4), foreground 30-37 or bright 90-97, background
  // 40-47, 5 for blink.
  static std::string colours(std::uint8_t attribute);
  // The bytes that show one CP437 byte in the given mode.
  static std::string glyph(std::uint8_t byte, bool utf8);

 private:
  std::string renderOne(const DisplayChange& change) const;
  std::string blankRow(int row, std::uint8_t attribute) const;

  bool utf8_;
  int rows_;
  int columns_;
  // glyph() of every byte, made by the first frame: a frame draws up to
  // every cell, and building each glyph's string was a third of its cost.
  struct Glyph {
    std::uint8_t size = 0;
    char bytes[4] = {};  // a UTF-8 form takes four at most
  };
  mutable std::vector<Glyph> glyphs_;
};

}  // namespace droptune
