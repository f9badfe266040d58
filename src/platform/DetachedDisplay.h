#pragma once
// A display that is never there: the screen's changes go nowhere and the
// reports go to standard error as plain lines, as they do without a
// terminal. For the companion commands, which must draw nothing even when
// the caller's session is a terminal.
#include "platform/Display.h"

namespace droptune {

class DetachedDisplay : public Display {
 public:
  bool attached() const override { return false; }
  DisplayStart takeOver() override { return {}; }
  void apply(const std::vector<DisplayChange>&) override {}
  void release(int, int) override {}
};

}  // namespace droptune
