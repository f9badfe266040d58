/*
 * Lets a test drive time by hand: polls only count, idles advance, wrapping past 32 bits.
 */
#include "support/FakeTickClock.h"

namespace droptune::testing {

FakeTickClock::FakeTickClock(std::uint32_t start, std::uint32_t step) : now_(start), step_(step) {}

std::uint32_t FakeTickClock::ticks() {
  ++polls_;
  return now_;
}

void FakeTickClock::idle() {
  ++idles_;
  now_ += step_;
}

}  // namespace droptune::testing
