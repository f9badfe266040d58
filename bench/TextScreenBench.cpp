// Progress marks through the screen model and the terminal renderer into a
// null sink: marks per second, and the bytes each mark sends to the terminal
// (the terminal line's share of a run, which on a slow serial console is
// what the caller waits for).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "console/ProgressRow.h"
#include "console/TextScreen.h"
#include "support/FakeTickClock.h"
#include "support/RenderingDisplay.h"

namespace droptune::bench {
namespace {

constexpr int kRow = 19;
constexpr int kFirstRuleColumn = 27;  // after the four blocks and the 22 load marks
constexpr int kLastBarColumn = 79;

void setCounters(benchmark::State& state, std::int64_t markBytes) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["bytes_per_mark"] =
      static_cast<double>(markBytes) / static_cast<double>(state.iterations());
  state.SetLabel(state.range(0) != 0 ? "utf8" : "raw");
}

// Marks along the bar of row 19, as a run draws them. Back at the first rule
// column before the row is full; the bytes of that move are not a mark's.
void BM_MarksAlongTheBar(benchmark::State& state) {
  RenderingDisplay display(state.range(0) != 0);
  testing::FakeTickClock clock;
  TextScreen screen(display, clock);
  screen.takeOver();
  ProgressRow progress(screen);
  progress.begin();
  screen.moveTo(kRow, kFirstRuleColumn);
  const char mark = static_cast<char>(state.range(1));
  const std::int64_t start = display.bytes();
  std::int64_t moveBytes = 0;
  for (auto _ : state) {
    if (progress.column() >= kLastBarColumn) {
      const std::int64_t before = display.bytes();
      screen.moveTo(kRow, kFirstRuleColumn);
      moveBytes += display.bytes() - before;
    }
    progress.mark(mark);
  }
  setCounters(state, display.bytes() - start - moveBytes);
}
BENCHMARK(BM_MarksAlongTheBar)->ArgsProduct({{0, 1}, {0xB1, 'C'}})->ArgNames({"utf8", "mark"});

// Marks that run on past the bar, wrap and scroll the screen, as a file of
// many rules makes them; the scrolls' bytes are shared out over the marks.
void BM_MarksScrollingTheScreen(benchmark::State& state) {
  RenderingDisplay display(state.range(0) != 0);
  testing::FakeTickClock clock;
  TextScreen screen(display, clock);
  screen.takeOver();
  ProgressRow progress(screen);
  progress.begin();
  const char mark = static_cast<char>(state.range(1));
  const std::int64_t start = display.bytes();
  for (auto _ : state) progress.mark(mark);
  setCounters(state, display.bytes() - start);
}
BENCHMARK(BM_MarksScrollingTheScreen)
    ->ArgsProduct({{0, 1}, {0xB1, 'C'}})
    ->ArgNames({"utf8", "mark"});

}  // namespace
}  // namespace droptune::bench
