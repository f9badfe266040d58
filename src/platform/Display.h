#pragma once
// The host display under the text screen: a grid of cells that is changed in
// batches, one batch per screen operation, each reaching the display before
// apply() returns. Positions are 1-based, row then column.
#include <cstdint>
#include <string>
#include <vector>

namespace droptune {

// What the display reports when it is taken over.
struct DisplayStart {
  int rows = 25;
  int columns = 80;
  int cursorRow = 1;
  int cursorColumn = 1;
};

// One change of a batch.
struct DisplayChange {
  enum class Kind {
    kClear,     // every cell a blank in `attribute`
    kPut,       // `text` (CP437, one byte per cell) from row/column on, within the row
    kScrollUp,  // rows move up one, row 1 is lost, the bottom row blank in `attribute`
    kCursor,    // the cursor to row/column
  };

  Kind kind = Kind::kCursor;
  int row = 1;
  int column = 1;
  std::string text;
  std::uint8_t attribute = 7;

  bool operator==(const DisplayChange&) const = default;
};

class Display {
 public:
  virtual ~Display() = default;

  // Whether a real display is there; when not, every change is dropped.
  virtual bool attached() const = 0;
  // Size and cursor at the start; hides the cursor.
  virtual DisplayStart takeOver() = 0;
  // Applies the changes in order. A display may hold them back briefly;
  // they reach it, in order, by the next flush or release at the latest.
  virtual void apply(const std::vector<DisplayChange>& changes) = 0;
  // A batch of one cell, written within its row, and the cursor moved: the
  // progress mark. A display that pictures its cells can take it without
  // building the batch.
  virtual void putCell(int row, int column, std::uint8_t character, std::uint8_t attribute,
                       int cursorRow, int cursorColumn) {
    apply({{DisplayChange::Kind::kPut, row, column, std::string(1, static_cast<char>(character)),
            attribute},
           {DisplayChange::Kind::kCursor, cursorRow, cursorColumn, {}, 7}});
  }
  // Sends whatever is held back: before the run waits, or before other
  // output may reach the same terminal.
  virtual void flush() {}
  // Shows the cursor again at row/column. Idempotent.
  virtual void release(int row, int column) = 0;
};

}  // namespace droptune
