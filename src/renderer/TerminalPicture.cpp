#include "renderer/TerminalPicture.h"

#include <algorithm>
#include <utility>

namespace droptune {

TerminalPicture::TerminalPicture(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)) {}

// A text runs within its row; what would pass the last column is not shown.
void TerminalPicture::apply(const DisplayChange& change) {
  switch (change.kind) {
    case DisplayChange::Kind::kClear:
      std::fill(cells_.begin(), cells_.end(), Cell{' ', change.attribute, true});
      scrolls_ = 0;  // nothing left for a scroll to carry
      break;
    case DisplayChange::Kind::kPut: {
      if (change.row < 1 || change.row > rows_ || change.column < 1) break;
      int column = change.column;
      for (char c : change.text) {
        if (column > columns_) break;
        set(change.row, column++, {static_cast<std::uint8_t>(c), change.attribute, true});
      }
      break;
    }
    case DisplayChange::Kind::kScrollUp:
      shiftUp(1, {' ', change.attribute, true});
      scrolls_ = std::min(scrolls_ + 1, rows_);
      break;
    case DisplayChange::Kind::kCursor:
      cursorRow_ = change.row;
      cursorColumn_ = change.column;
      break;
  }
}

void TerminalPicture::forget() {
  for (Cell& cell : cells_) cell.known = false;
}

void TerminalPicture::scrollUp(int count) { shiftUp(count, Cell{}); }

int TerminalPicture::takeScrolls() { return std::exchange(scrolls_, 0); }

void TerminalPicture::shiftUp(int count, const Cell& incoming) {
  const auto shifted =
      static_cast<std::size_t>(std::min(count, rows_)) * static_cast<std::size_t>(columns_);
  std::move(cells_.begin() + static_cast<std::ptrdiff_t>(shifted), cells_.end(), cells_.begin());
  std::fill(cells_.end() - static_cast<std::ptrdiff_t>(shifted), cells_.end(), incoming);
}

}  // namespace droptune
