#pragma once
// The program's use of the text screen: the blue bar on row 19, the progress
// marks, the missing-drop-file message and the DONE marker.
#include <vector>

#include "base/Line.h"
#include "console/Progress.h"

namespace droptune {

class TextScreen;

class ProgressRow : public Progress {
 public:
  explicit ProgressRow(TextScreen& screen);

  void clearScreen();
  // Row 19 painted, four progress blocks, cursor in column 5.
  void begin();
  // Each piece with its own fit rule, then a line end.
  void message(const std::vector<Line>& pieces);
  void mark(char character) override;
  void pause() override;
  int column() const override;
  // The DONE marker at row 19, columns 36-43, then a line end.
  void done();

 private:
  TextScreen& screen_;
};

}  // namespace droptune
