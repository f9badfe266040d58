#pragma once
// A display that turns batches into terminal frames, as the controlling
// terminal's display does (a frame after every kBatchesPerFrame batches, at a flush and
// at release), and sends them nowhere. It counts the bytes so a benchmark
// can report what each screen operation costs the terminal line.
#include <cstdint>
#include <vector>

#include "platform/Display.h"
#include "renderer/TerminalPicture.h"
#include "renderer/TerminalRenderer.h"

namespace droptune::bench {

class RenderingDisplay : public Display {
 public:
  // `utf8`: glyphs as the renderer sends them to a UTF-8 terminal.
  explicit RenderingDisplay(bool utf8, int rows = 25, int columns = 80);

  bool attached() const override;
  // The size given at construction, cursor at 1,1; counts the hiding bytes.
  DisplayStart takeOver() override;
  // Takes the batch into the picture; every kBatchesPerFrame-th renders a frame and
  // counts its bytes.
  void apply(const std::vector<DisplayChange>& changes) override;
  // Renders a frame of what is held.
  void flush() override;
  // Counts the bytes that show the cursor again.
  void release(int row, int column) override;

  // Bytes rendered since construction.
  std::int64_t bytes() const { return bytes_; }

 private:
  TerminalRenderer renderer_;
  DisplayStart start_;
  TerminalPicture shown_;
  TerminalPicture wanted_;
  int batches_ = 0;
  std::int64_t bytes_ = 0;
};

}  // namespace droptune::bench
