#pragma once
// The program's use of the text screen: the blue bar on row 19, the progress
// marks, the missing-drop-file message and the DONE marker.
#include <vector>

#include "base/Line.h"

namespace droptune {

class TextScreen;

class ProgressRow {
 public:
  static constexpr char kBlock = static_cast<char>(0xB1);
  static constexpr int kColumnLimit = 80;

  explicit ProgressRow(TextScreen& screen);

  void clearScreen();
  // Row 19 painted, four progress blocks, cursor in column 5.
  void begin();
  // Each piece with its own fit rule, then a line end.
  void message(const std::vector<Line>& pieces);
  // One character at the cursor: the progress block, "C" or "c".
  void mark(char character);
  // The run's 0.02-second pause.
  void pause();
  // The cursor column, 1..80.
  int column() const;
  // The DONE marker at row 19, columns 36-43, then a line end.
  void done();

 private:
  TextScreen& screen_;
};

}  // namespace droptune
