#pragma once
// The display on the controlling terminal. It writes to the terminal device
// itself, never to standard output, so redirecting standard output captures
// none of it. Batches are held and sent in one write when the run waits,
// when other output may follow, at release, when the next batch finds them
// held for 10 ms, or at 4 KiB: a write to a terminal costs far more than
// rendering a mark. The bytes and their order are the same either way.
// Without a terminal it is detached and drops everything.
#include <chrono>
#include <string>
#include <vector>

#include "renderer/TerminalRenderer.h"
#include "platform/Display.h"
#include "platform/Interrupts.h"

namespace droptune::posix {

class TerminalDisplay : public Display {
 public:
  // The controlling terminal (/dev/tty), glyphs as the locale asks. An
  // interrupt while the cursor is hidden shows it again.
  explicit TerminalDisplay(Interrupts& interrupts);
  // Another terminal device, with the glyph mode given.
  TerminalDisplay(const std::string& device, bool utf8, Interrupts& interrupts);
  // Shows the cursor again if it is still hidden, and closes the device.
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  bool attached() const override;
  // The terminal's size (80 x 25 when it cannot tell); the cursor is taken
  // as 1,1, since asking the terminal would mean reading from it.
  DisplayStart takeOver() override;
  void apply(const std::vector<DisplayChange>& changes) override;
  void flush() override;
  void release(int row, int column) override;

 private:
  TerminalDisplay(int descriptor, Interrupts& interrupts);
  TerminalDisplay(int descriptor, bool utf8, Interrupts& interrupts);
  void send(const std::string& bytes) const;
  void flushOnTheWayOut();

  Interrupts& interrupts_;
  int descriptor_;
  int wayOut_;        // the same terminal, non-blocking
  std::string held_;  // rendered, not yet written
  std::chrono::steady_clock::time_point heldSince_;
  DisplayStart start_;
  TerminalRenderer renderer_;
  bool cursorHidden_ = false;
};

}  // namespace droptune::posix
