#include "platform/posix/MonotonicTickClock.h"

#include <time.h>

namespace droptune::posix {
namespace {

// 18.20648193359375 ticks per second is exactly 1193182 / 65536, so whole
// numbers give the count without rounding drift.
constexpr std::uint64_t kTickNumerator = 1193182;
constexpr std::uint64_t kTickDenominator = 65536;
constexpr std::uint64_t kNanosecondsPerSecond = 1000000000;
constexpr long kIdleNanoseconds = 1000000;

}  // namespace

std::uint32_t MonotonicTickClock::ticks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto seconds = static_cast<std::uint64_t>(now.tv_sec);
  const auto nanoseconds = static_cast<std::uint64_t>(now.tv_nsec);
  const std::uint64_t units =
      seconds * kTickNumerator + nanoseconds * kTickNumerator / kNanosecondsPerSecond;
  return static_cast<std::uint32_t>(units / kTickDenominator);
}

void MonotonicTickClock::idle() {
  const timespec pause{0, kIdleNanoseconds};
  nanosleep(&pause, nullptr);
}

}  // namespace droptune::posix
