#pragma once
// The display on the console screen buffer, written directly with the
// console's cell calls, never through standard output. The console's
// attribute word has the PC attribute byte's layout, so a cell's attribute
// goes over as it is (the blink bit shows as a bright background); CP437
// glyphs go as their Unicode characters. Positions count in the visible
// window. Without a console (a service, a detached process) the display is
// detached and drops everything.
#include <vector>

#include "platform/Display.h"
#include "platform/Interrupts.h"

namespace droptune::windows {

class ConsoleDisplay : public Display {
 public:
  // The process's console ("CONOUT$"), whatever standard output is; an
  // interrupt while the cursor is hidden shows it again.
  explicit ConsoleDisplay(Interrupts& interrupts);
  // Shows the cursor again if it is still hidden, and closes the console.
  ~ConsoleDisplay() override;
  ConsoleDisplay(const ConsoleDisplay&) = delete;
  ConsoleDisplay& operator=(const ConsoleDisplay&) = delete;

  bool attached() const override;
  // The visible window's size and the cursor in it; hides the cursor.
  DisplayStart takeOver() override;
  void apply(const std::vector<DisplayChange>& changes) override;
  void release(int row, int column) override;

 private:
  void clear(unsigned short attribute) const;
  void put(const DisplayChange& change) const;
  void scrollUp(unsigned short attribute) const;
  void placeCursor(int row, int column) const;

  Interrupts& interrupts_;
  void* console_ = nullptr;
  DisplayStart start_;
  short left_ = 0;  // the visible window's origin in the buffer
  short top_ = 0;
  unsigned long cursorSize_ = 25;
  bool cursorHidden_ = false;
};

}  // namespace droptune::windows
