#pragma once
// The system timer tick count from the host's millisecond tick count.
#include <cstdint>

#include "platform/TickClock.h"

namespace droptune::windows {

class WindowsTickClock : public TickClock {
 public:
  std::uint32_t ticks() override;
  void idle() override;
};

}  // namespace droptune::windows
