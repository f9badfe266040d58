#pragma once
// The program's own text screen: a grid of cells (a CP437 character and a
// colour attribute each), a cursor, a pending wrap, the current attribute and
// the border colour. It holds all the screen's semantics and forwards every
// change to a Display; it never writes bytes itself. Its cursor and colours
// are its own: output on standard output (the banner) does not move them.
//
// Attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
// Positions are 1-based, row then column.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Line.h"
#include "platform/Display.h"

namespace droptune {

class TickClock;

class TextScreen {
 public:
  TextScreen(Display& display, TickClock& clock);

  // Takes size and cursor from the display, attribute 7, hides the cursor.
  void takeOver();
  // Shows the display's cursor again at the screen's cursor. Idempotent.
  void release();
  // Every cell a blank in the current attribute; cursor to 1,1.
  void clear();
  // Raises 5 outside the screen; drops a pending wrap.
  void moveTo(int row, int column);
  // Foreground 0..31 (16 and up set blink), background 0..15, border 0..15;
  // applied in that order, each checked before it is applied (raises 5).
  void setColors(std::optional<int> foreground, std::optional<int> background = {},
                 std::optional<int> border = {});
  // Writes a non-empty item at the cursor, with the fit rule unless skipped.
  void putText(std::string_view item, bool skipFit = false);
  // putText of one character, with the usual mark inline: short of the
  // row's end and with no display, its cell and the cursor are all there is
  // to do (no fit rule, wrap or scroll can apply).
  void putCharacter(char character) {
    if (!wrapPending_ && cursorColumn_ < columns_ && !display_.attached()) {
      rowCells(cursorRow_)[cursorColumn_ - 1] = {static_cast<std::uint8_t>(character), attribute_};
      ++cursorColumn_;
      return;
    }
    putText(std::string_view(&character, 1));
  }
  void newLine();
  // One line end unless the cursor is at the start of a line already: a
  // pending wrap is taken, a cursor past column 1 goes to the next row.
  void endLine();
  // 1..80; 1 while a wrap is pending.
  int cursorColumn() const;
  // Waits `seconds` (0..86400, else raises 5) counted in timer ticks; what
  // the display holds back is shown first.
  void pause(double seconds);
  // Has the display show everything so far, before other output may reach
  // the same terminal.
  void flush();
  // Whether a real display is there (else its output is dropped).
  bool attached() const;
  // The clock the screen's pauses wait on, for other waits of the run.
  TickClock& clock() const { return clock_; }

  // What the screen holds, for the tests and the benchmarks.
  int rows() const;
  int columns() const;
  int cursorRow() const;
  bool wrapPending() const;
  std::uint8_t attribute() const;
  int border() const;
  std::uint8_t charAt(int row, int column) const;
  std::uint8_t attributeAt(int row, int column) const;

 private:
  // Trivial, so that a new grid is left unwritten until a row is used.
  struct Cell {
    std::uint8_t character;
    std::uint8_t attribute;
  };
  using Changes = std::vector<DisplayChange>;
  // A row's fill below 0x100 says it is all blanks in that attribute and
  // its cells are not written yet: most rows of a run are never used.
  static constexpr std::uint16_t kRowWritten = 0x100;

  std::size_t indexOf(int row, int column) const;
  // The cells of row `row` (1-based), written out first if it was blank.
  Cell* rowCells(int row) {
    const auto index = static_cast<std::size_t>(row - 1);
    Cell* cells = cells_.get() + index * static_cast<std::size_t>(columns_);
    if (rowFill_[index] != kRowWritten) writeOutRow(index);
    return cells;
  }
  void writeOutRow(std::size_t index);
  void blankRows(std::uint8_t attribute);
  void reset(int rows, int columns);
  void scroll(Changes* changes);
  void takePendingWrap(Changes* changes);
  void advanceLine(Changes* changes);
  void writeBytes(std::string_view item, Changes* changes);
  void recordRun(std::string_view text, Changes& changes) const;
  Changes* startBatch();
  void finish(Changes* changes);

  Display& display_;
  TickClock& clock_;
  int rows_ = 25;
  int columns_ = 80;
  std::unique_ptr<Cell[]> cells_;  // row by row; a blank row's are unset
  std::unique_ptr<std::uint16_t[]> rowFill_;
  Changes batch_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;  // 1 while a wrap is pending
  bool wrapPending_ = false;
  std::uint8_t attribute_ = 7;
  int border_ = 0;
  bool takenOver_ = false;
};

}  // namespace droptune
