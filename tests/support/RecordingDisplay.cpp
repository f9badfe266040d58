#include "support/RecordingDisplay.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace droptune::testing {

RecordingDisplay::RecordingDisplay(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)) {}

void RecordingDisplay::setStartCursor(int row, int column) {
  startRow_ = row;
  startColumn_ = column;
}

void RecordingDisplay::setAttached(bool attached) { attached_ = attached; }

void RecordingDisplay::paint(int row, int column, const std::string& text, std::uint8_t attribute) {
  put(row, column, text, attribute);
}

DisplayStart RecordingDisplay::takeOver() {
  ++takeOvers_;
  cursorVisible_ = false;
  cursorRow_ = startRow_;
  cursorColumn_ = startColumn_;
  return DisplayStart{rows_, columns_, startRow_, startColumn_};
}

void RecordingDisplay::apply(const std::vector<DisplayChange>& changes) {
  batches_.push_back(changes);
  for (const DisplayChange& change : changes) applyOne(change);
}

void RecordingDisplay::release(int row, int column) {
  ++releases_;
  if (!inside(row, column)) ADD_FAILURE() << "release at " << row << "," << column;
  cursorRow_ = row;
  cursorColumn_ = column;
  cursorVisible_ = true;
}

std::vector<DisplayChange> RecordingDisplay::changes() const {
  std::vector<DisplayChange> all;
  for (const auto& batch : batches_) all.insert(all.end(), batch.begin(), batch.end());
  return all;
}

int RecordingDisplay::scrolls() const {
  int count = 0;
  for (const DisplayChange& change : changes()) {
    if (change.kind == DisplayChange::Kind::kScrollUp) ++count;
  }
  return count;
}

std::uint8_t RecordingDisplay::charAt(int row, int column) const {
  return at(row, column).character;
}

std::uint8_t RecordingDisplay::attributeAt(int row, int column) const {
  return at(row, column).attribute;
}

std::string RecordingDisplay::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    text += static_cast<char>(at(row, column).character);
  }
  return text;
}

bool RecordingDisplay::inside(int row, int column) const {
  return row >= 1 && row <= rows_ && column >= 1 && column <= columns_;
}

RecordingDisplay::Cell& RecordingDisplay::at(int row, int column) {
  if (!inside(row, column)) throw std::out_of_range("cell outside the recording display");
  return cells_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
                static_cast<std::size_t>(column - 1)];
}

const RecordingDisplay::Cell& RecordingDisplay::at(int row, int column) const {
  return const_cast<RecordingDisplay*>(this)->at(row, column);
}

void RecordingDisplay::applyOne(const DisplayChange& change) {
  switch (change.kind) {
    case DisplayChange::Kind::kClear:
      for (Cell& cell : cells_) cell = {' ', change.attribute};
      break;
    case DisplayChange::Kind::kPut:
      put(change.row, change.column, change.text, change.attribute);
      break;
    case DisplayChange::Kind::kScrollUp:
      scrollUp(change.attribute);
      break;
    case DisplayChange::Kind::kCursor:
      if (!inside(change.row, change.column)) {
        ADD_FAILURE() << "cursor to " << change.row << "," << change.column;
        break;
      }
      cursorRow_ = change.row;
      cursorColumn_ = change.column;
      break;
  }
}

// A run must stay within its row: a terminal would wrap it elsewhere.
void RecordingDisplay::put(int row, int column, const std::string& text, std::uint8_t attribute) {
  const auto length = static_cast<int>(text.size());
  if (text.empty() || !inside(row, column) || column + length - 1 > columns_) {
    ADD_FAILURE() << "put of " << length << " cells at " << row << "," << column;
    return;
  }
  for (int i = 0; i < length; ++i) {
    at(row, column + i) = {static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]), attribute};
  }
}

void RecordingDisplay::scrollUp(std::uint8_t attribute) {
  const auto width = static_cast<std::ptrdiff_t>(columns_);
  cells_.erase(cells_.begin(), cells_.begin() + width);
  cells_.insert(cells_.end(), static_cast<std::size_t>(columns_), Cell{' ', attribute});
}

}  // namespace droptune::testing
