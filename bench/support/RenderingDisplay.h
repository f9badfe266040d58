#pragma once
// A display that turns every batch into terminal bytes, as the controlling
// terminal's display does, and sends them nowhere. It counts the bytes so a
// benchmark can report what each screen operation costs the terminal line.
#include <cstdint>
#include <vector>

#include "renderer/TerminalRenderer.h"
#include "platform/Display.h"

namespace droptune::bench {

class RenderingDisplay : public Display {
 public:
  // `utf8`: glyphs as the renderer sends them to a UTF-8 terminal.
  explicit RenderingDisplay(bool utf8, int rows = 25, int columns = 80);

  bool attached() const override;
  // The size given at construction, cursor at 1,1; counts the hiding bytes.
  DisplayStart takeOver() override;
  // Renders the batch and counts its bytes.
  void apply(const std::vector<DisplayChange>& changes) override;
  // Counts the bytes that show the cursor again.
  void release(int row, int column) override;

  // Bytes rendered since construction.
  std::int64_t bytes() const { return bytes_; }

 private:
  TerminalRenderer renderer_;
  DisplayStart start_;
  std::int64_t bytes_ = 0;
};

}  // namespace droptune::bench
