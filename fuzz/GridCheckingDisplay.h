#pragma once
// A Display for the fuzz targets: a change that leaves the grid, or a cursor
// given back outside it, breaks an invariant. It remembers whether the cursor
// was given back, attached or not (a detached display still gets the
// changes, as the terminal display does, and drops them).
#include "platform/Display.h"

namespace droptune::fuzz {

class GridCheckingDisplay : public Display {
 public:
  GridCheckingDisplay(int rows, int columns, bool attached);

  bool attached() const override { return attached_; }
  // The size given, the cursor at 1,1; hides the cursor.
  DisplayStart takeOver() override;
  void apply(const std::vector<DisplayChange>& changes) override;
  void release(int row, int column) override;

  bool cursorHidden() const { return cursorHidden_; }

 private:
  bool inside(int row, int column) const;

  int rows_;
  int columns_;
  bool attached_;
  bool cursorHidden_ = false;
};

}  // namespace droptune::fuzz
