#include "fuzz/GridCheckingDisplay.h"

#include "fuzz/FuzzCheck.h"

namespace droptune::fuzz {

GridCheckingDisplay::GridCheckingDisplay(int rows, int columns, bool attached)
    : rows_(rows), columns_(columns), attached_(attached) {}

DisplayStart GridCheckingDisplay::takeOver() {
  cursorHidden_ = true;
  return {rows_, columns_, 1, 1};
}

bool GridCheckingDisplay::inside(int row, int column) const {
  return row >= 1 && row <= rows_ && column >= 1 && column <= columns_;
}

void GridCheckingDisplay::apply(const std::vector<DisplayChange>& changes) {
  for (const DisplayChange& change : changes) {
    switch (change.kind) {
      case DisplayChange::Kind::kPut: {
        const int last = change.column + static_cast<int>(change.text.size()) - 1;
        require(inside(change.row, change.column) && last <= columns_, "a put within the grid");
        break;
      }
      case DisplayChange::Kind::kCursor:
        require(inside(change.row, change.column), "the cursor within the grid");
        break;
      case DisplayChange::Kind::kClear:
      case DisplayChange::Kind::kScrollUp:
        break;
    }
  }
}

void GridCheckingDisplay::release(int row, int column) {
  require(inside(row, column), "the cursor given back within the grid");
  cursorHidden_ = false;
}

}  // namespace droptune::fuzz
