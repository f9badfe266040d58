#pragma once
// A tick clock that moves only when the code under test idles: each idle()
// adds `step` ticks. It counts the polls so tests can tell a wait from none.
#include <cstdint>

#include "platform/TickClock.h"

namespace droptune::testing {

class FakeTickClock : public TickClock {
 public:
  explicit FakeTickClock(std::uint32_t start = 0, std::uint32_t step = 1);

  std::uint32_t ticks() override;
  void idle() override;

  std::uint32_t now() const { return now_; }
  int polls() const { return polls_; }
  int idles() const { return idles_; }

 private:
  std::uint32_t now_;
  std::uint32_t step_;
  int polls_ = 0;
  int idles_ = 0;
};

}  // namespace droptune::testing
