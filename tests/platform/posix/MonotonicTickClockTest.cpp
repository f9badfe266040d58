#include "platform/posix/MonotonicTickClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace droptune::posix {
namespace {

// Over half a second (about nine ticks) the count must follow the monotonic
// clock at the PC timer's rate. The margin allows for where the reads fall
// within a tick and for a busy machine between them; a clock off by half
// its rate is well outside it.
TEST(MonotonicTickClockTest, CountsAtTheTimerRate) {
  MonotonicTickClock clock;
  const auto start = std::chrono::steady_clock::now();
  const std::uint32_t first = clock.ticks();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::uint32_t last = clock.ticks();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double expected = elapsed.count() * TickClock::kTicksPerSecond;
  EXPECT_NEAR(static_cast<double>(last - first), expected, 3.0) << elapsed.count() << " s";
}

}  // namespace
}  // namespace droptune::posix
