#include "support/RenderingDisplay.h"

#include <string>

namespace droptune::bench {

RenderingDisplay::RenderingDisplay(bool utf8, int rows, int columns)
    : renderer_(utf8, rows, columns), start_{rows, columns, 1, 1} {}

bool RenderingDisplay::attached() const { return true; }

DisplayStart RenderingDisplay::takeOver() {
  bytes_ += static_cast<std::int64_t>(renderer_.takeOver().size());
  return start_;
}

void RenderingDisplay::apply(const std::vector<DisplayChange>& changes) {
  const std::string rendered = renderer_.render(changes);
  bytes_ += static_cast<std::int64_t>(rendered.size());
}

void RenderingDisplay::release(int row, int column) {
  bytes_ += static_cast<std::int64_t>(renderer_.release(row, column).size());
}

}  // namespace droptune::bench
