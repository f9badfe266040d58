#pragma once
// A Display that records every call and keeps the picture the changes make,
// so tests can check both what was sent and what a terminal would show.
// Default: attached, 25 rows by 80 columns, every cell a blank in attribute 7,
// cursor at 1,1. A change that leaves the grid fails the running test.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Display.h"

namespace droptune::testing {

class RecordingDisplay : public Display {
 public:
  explicit RecordingDisplay(int rows = 25, int columns = 80);

  // What takeOver reports as the cursor.
  void setStartCursor(int row, int column);
  void setAttached(bool attached);
  // Cells drawn behind the screen's back (as the banner is), not recorded.
  void paint(int row, int column, const std::string& text, std::uint8_t attribute);

  bool attached() const override { return attached_; }
  DisplayStart takeOver() override;
  void apply(const std::vector<DisplayChange>& changes) override;
  void flush() override { ++flushes_; }
  void release(int row, int column) override;

  // Every batch in order; one per screen operation that reached the display.
  const std::vector<std::vector<DisplayChange>>& batches() const { return batches_; }
  // The changes of all batches, in order.
  std::vector<DisplayChange> changes() const;
  int takeOvers() const { return takeOvers_; }
  int releases() const { return releases_; }
  int flushes() const { return flushes_; }
  // Count of scrolls over all batches.
  int scrolls() const;

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  std::uint8_t charAt(int row, int column) const;
  std::uint8_t attributeAt(int row, int column) const;
  // The CP437 bytes of a row, from column 1 to the last.
  std::string rowText(int row) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }

 private:
  struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 7;
  };

  bool inside(int row, int column) const;
  Cell& at(int row, int column);
  const Cell& at(int row, int column) const;
  void applyOne(const DisplayChange& change);
  void put(int row, int column, const std::string& text, std::uint8_t attribute);
  void scrollUp(std::uint8_t attribute);

  int rows_;
  int columns_;
  std::vector<Cell> cells_;
  bool attached_ = true;
  int flushes_ = 0;
  int startRow_ = 1;
  int startColumn_ = 1;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = true;
  int takeOvers_ = 0;
  int releases_ = 0;
  std::vector<std::vector<DisplayChange>> batches_;
};

}  // namespace droptune::testing
