#pragma once
// The system timer tick count, the only clock the program waits on.
#include <cstdint>

namespace droptune {

class TickClock {
 public:
  static constexpr double kTicksPerSecond = 18.20648193359375;

  virtual ~TickClock() = default;

  // The tick count now. It wraps, so only differences mean anything.
  virtual std::uint32_t ticks() = 0;
  // Lets a little time pass before the next poll (a real clock sleeps).
  virtual void idle() = 0;
};

}  // namespace droptune
