#include "platform/windows/WindowsTickClock.h"

#include <windows.h>

namespace droptune::windows {
namespace {

// 18.20648193359375 ticks per second is exactly 1193182 / 65536.
constexpr std::uint64_t kTickNumerator = 1193182;
constexpr std::uint64_t kTickDenominator = 65536;
constexpr std::uint64_t kMillisecondsPerSecond = 1000;

}  // namespace

std::uint32_t WindowsTickClock::ticks() {
  const std::uint64_t milliseconds = ::GetTickCount64();
  const std::uint64_t seconds = milliseconds / kMillisecondsPerSecond;
  const std::uint64_t rest = milliseconds % kMillisecondsPerSecond;
  const std::uint64_t units =
      seconds * kTickNumerator + rest * kTickNumerator / kMillisecondsPerSecond;
  return static_cast<std::uint32_t>(units / kTickDenominator);
}

void WindowsTickClock::idle() { ::Sleep(1); }

}  // namespace droptune::windows
