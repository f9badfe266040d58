// Draws one named scenario on the controlling terminal through the real
// terminal display, for the terminal display's tests to read back in a tmux
// pane. Usage: droptune_terminal_scenario progress|corners|controls
#include <cstdio>
#include <string>

#include "console/ProgressRow.h"
#include "console/TextScreen.h"
#include "platform/posix/MonotonicTickClock.h"
#include "platform/posix/SignalGuard.h"
#include "platform/posix/TerminalDisplay.h"

namespace {

using namespace droptune;

void drawProgress(TextScreen& screen) {
  ProgressRow progress(screen);
  progress.clearScreen();
  progress.begin();
  for (int i = 0; i < 3; ++i) {
    progress.mark(ProgressRow::kBlock);
    progress.pause();
  }
  progress.done();
}

void drawCorners(TextScreen& screen) {
  screen.clear();
  screen.putText("A");
  screen.moveTo(screen.rows(), screen.columns());
  screen.putText("Z");
  screen.moveTo(screen.rows(), screen.columns() / 2);
}

void drawControlBytes(TextScreen& screen) {
  screen.clear();
  screen.putText("keep");
  screen.moveTo(10, 1);
  screen.putText("\x1b[2J\x1b[1;1Hok");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = argc == 2 ? argv[1] : "";
  if (name != "progress" && name != "corners" && name != "controls") {
    std::fprintf(stderr, "usage: %s progress|corners|controls\n", argv[0]);
    return 2;
  }
  posix::SignalGuard signals;
  posix::TerminalDisplay display(signals);
  if (!display.attached()) {
    std::fprintf(stderr, "no controlling terminal\n");
    return 1;
  }
  posix::MonotonicTickClock clock;
  TextScreen screen(display, clock);
  screen.takeOver();
  if (name == "progress") drawProgress(screen);
  if (name == "corners") drawCorners(screen);
  if (name == "controls") drawControlBytes(screen);
  screen.release();
  return 0;
}
