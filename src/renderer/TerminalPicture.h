#pragma once
// A terminal's cells as far as the program knows them: each a CP437 byte
// and a PC attribute, or not known (drawn by other output, or never drawn).
// Display changes apply to it as a terminal applies them, and it counts the
// scrolls since they were last taken, so that a frame (TerminalRenderer::
// frame) can bring a terminal from one picture to another in one step: the
// scrolls, then the cells that differ, then the cursor.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/Display.h"

namespace droptune {

class TerminalPicture {
 public:
  struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 7;
    bool known = false;

    bool operator==(const Cell&) const = default;
  };
  // Rows compare as bytes: a cell has no padding and each member one form.
  static_assert(sizeof(Cell) == 3 && std::has_unique_object_representations_v<Cell>);

  // rows x columns cells, none known.
  TerminalPicture(int rows, int columns);

  void apply(const DisplayChange& change);
  // Every cell unknown: other output may have drawn on any of them.
  void forget();
  // `count` scrolls up: the bottom rows come in unknown.
  void scrollUp(int count);
  // The scrolls since the last call; none left counted.
  int takeScrolls();
  void set(int row, int column, const Cell& cell) { cells_[indexOf(row, column)] = cell; }
  // As a one-byte put and a cursor change would leave it.
  void putCell(int row, int column, std::uint8_t character, std::uint8_t attribute, int cursorRow,
               int cursorColumn) {
    if (row >= 1 && row <= rows_ && column >= 1 && column <= columns_) {
      set(row, column, {character, attribute, true});
    }
    cursorRow_ = cursorRow;
    cursorColumn_ = cursorColumn;
  }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const Cell& at(int row, int column) const { return cells_[indexOf(row, column)]; }
  // The cells of a row, column 1 first.
  const Cell* row(int row) const { return cells_.data() + indexOf(row, 1); }
  Cell* row(int row) { return cells_.data() + indexOf(row, 1); }
  // The cursor as the last change left it; row 0 when no change placed it.
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }

 private:
  std::size_t indexOf(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column - 1);
  }
  void shiftUp(int count, const Cell& incoming);

  int rows_;
  int columns_;
  std::vector<Cell> cells_;  // row by row
  int scrolls_ = 0;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
};

}  // namespace droptune
