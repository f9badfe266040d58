#pragma once
// Progress that keeps the marks as a string and counts the pauses. Its
// column moves as the cursor of an 80-column row does: a mark in column 80
// wraps, and the column then reads 1.
#include <string>

#include "console/Progress.h"

namespace droptune::testing {

class RecordingProgress : public Progress {
 public:
  // Column 5 is where the conversion starts, after the row's first blocks.
  explicit RecordingProgress(int column = 5) : column_(column) {}

  void mark(char character) override {
    marks_ += character;
    column_ = column_ >= kColumnLimit ? 1 : column_ + 1;
  }
  void pause() override { ++pauses_; }
  int column() const override { return column_; }

  const std::string& marks() const { return marks_; }
  int pauses() const { return pauses_; }

 private:
  int column_;
  std::string marks_;
  int pauses_ = 0;
};

}  // namespace droptune::testing
