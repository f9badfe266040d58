#include "support/RenderingDisplay.h"

#include <string>

namespace droptune::bench {

RenderingDisplay::RenderingDisplay(bool utf8, int rows, int columns)
    : renderer_(utf8, rows, columns),
      start_{rows, columns, 1, 1},
      shown_(rows, columns),
      wanted_(rows, columns) {}

bool RenderingDisplay::attached() const { return true; }

DisplayStart RenderingDisplay::takeOver() {
  bytes_ += static_cast<std::int64_t>(renderer_.takeOver().size());
  return start_;
}

void RenderingDisplay::apply(const std::vector<DisplayChange>& changes) {
  for (const DisplayChange& change : changes) wanted_.apply(change);
  if (++batches_ == TerminalRenderer::kBatchesPerFrame) flush();
}

void RenderingDisplay::flush() {
  bytes_ += static_cast<std::int64_t>(renderer_.frame(shown_, wanted_).size());
  batches_ = 0;
}

void RenderingDisplay::release(int row, int column) {
  flush();
  bytes_ += static_cast<std::int64_t>(renderer_.release(row, column).size());
}

}  // namespace droptune::bench
