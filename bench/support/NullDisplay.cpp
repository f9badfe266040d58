#include "support/NullDisplay.h"

namespace droptune::bench {

bool NullDisplay::attached() const { return true; }

DisplayStart NullDisplay::takeOver() { return {}; }

void NullDisplay::apply(const std::vector<DisplayChange>&) { ++batches_; }

void NullDisplay::release(int, int) {}

}  // namespace droptune::bench
