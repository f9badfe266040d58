#pragma once
// The timer tick count taken from CLOCK_MONOTONIC, so setting the wall clock
// never makes a pause shorter or longer.
#include <cstdint>

#include "platform/TickClock.h"

namespace droptune::posix {

class MonotonicTickClock : public TickClock {
 public:
  // Ticks since an arbitrary start, wrapping at 2^32.
  std::uint32_t ticks() override;
  // Sleeps one millisecond, a small share of a tick (about 55 ms).
  void idle() override;
};

}  // namespace droptune::posix
