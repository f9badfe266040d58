#pragma once
// The display on the controlling terminal. It writes to the terminal device
// itself, never to standard output, so redirecting standard output captures
// none of it. It sends frames, as a remote terminal gets them: the changes
// of the screen's batches go into a picture of what the terminal should
// show, and a frame (one write) brings the terminal from what it shows to
// that picture, when the run waits, when other output may follow, at
// release, and after every TerminalRenderer::kBatchesPerFrame batches. So
// the terminal never draws a mark or a scroll that the next one overtakes,
// it shows the very picture at the end of each frame, and a run sends the
// same bytes however fast it goes. Without a terminal it is detached and
// drops everything.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Display.h"
#include "platform/Interrupts.h"
#include "renderer/TerminalPicture.h"
#include "renderer/TerminalRenderer.h"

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
  void putCell(int row, int column, std::uint8_t character, std::uint8_t attribute, int cursorRow,
               int cursorColumn) override;
  void flush() override;
  void release(int row, int column) override;

 private:
  TerminalDisplay(int descriptor, Interrupts& interrupts);
  TerminalDisplay(int descriptor, bool utf8, Interrupts& interrupts);
  void send(const std::string& bytes) const;
  void counted();
  void takeFrame();
  void flushOnTheWayOut();

  Interrupts& interrupts_;
  int descriptor_;
  int wayOut_;            // the same terminal, non-blocking
  std::string held_;      // rendered, not yet written
  bool changed_ = false;  // the picture holds changes no frame has sent
  int batches_ = 0;       // since the last frame
  DisplayStart start_;
  TerminalRenderer renderer_;
  TerminalPicture shown_;   // what the terminal shows
  TerminalPicture wanted_;  // what it is to show
  bool cursorHidden_ = false;
};

}  // namespace droptune::posix
