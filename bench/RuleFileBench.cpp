// applyTo from a thousand to ten million rules, on the in-memory file system
// with the screen model behind the progress row. The time per rule should
// not depend on how many rules the file holds: rules are read and applied
// one at a time, and nothing is kept from one to the next.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "console/ProgressRow.h"
#include "console/TextScreen.h"
#include "conversion/DropFileTable.h"
#include "conversion/RuleFile.h"
#include "support/FakeTickClock.h"
#include "support/MemoryFileSystem.h"
#include "support/NullDisplay.h"

namespace droptune::bench {
namespace {

// A replacement text of fixed width, so every rule costs the same to read.
std::string value(std::int64_t rule) {
  char text[16];
  std::snprintf(text, sizeof text, "VALUE%03d", static_cast<int>(rule % 1000));
  return text;
}

// Rules in a cycle of four, over slots 1 to 52: a wildcard ("C"), a match of
// what the wildcard stored ("c"), a match that fails (no mark), and a rule
// without a line number (a progress block).
std::string ruleFile(std::int64_t rules) {
  std::string text;
  text.reserve(static_cast<std::size_t>(rules) * 20);
  for (std::int64_t rule = 0; rule < rules; ++rule) {
    const std::string slot = std::to_string(1 + (rule / 4) % 52);
    switch (rule % 4) {
      case 0:
        text += slot + "\r\n*\r\n" + value(rule) + "\r\n";
        break;
      case 1:
        text += slot + "\r\n" + value(rule - 1) + "\r\n" + value(rule) + "\r\n";
        break;
      case 2:
        text += slot + "\r\nnomatch\r\n" + value(rule) + "\r\n";
        break;
      default:
        text += "\r\nunused\r\nunused\r\n";
        break;
    }
  }
  return text;
}

void BM_ApplyRules(benchmark::State& state) {
  const std::int64_t rules = state.range(0);
  testing::MemoryFileSystem files;
  files.addFile(RuleFile::kFileName, ruleFile(rules));
  NullDisplay display;
  testing::FakeTickClock clock;
  TextScreen screen(display, clock);
  screen.takeOver();
  ProgressRow progress(screen);
  progress.begin();
  const long batchesBefore = display.batches();
  for (auto _ : state) {
    DropFileTable table;
    RuleFile(files).applyTo(table, progress);
    benchmark::DoNotOptimize(table);
  }
  const auto marks = static_cast<double>(display.batches() - batchesBefore);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * rules);
  state.counters["per_rule"] =
      benchmark::Counter(static_cast<double>(rules), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.counters["marks_per_rule"] =
      marks / static_cast<double>(state.iterations()) / static_cast<double>(rules);
}
BENCHMARK(BM_ApplyRules)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace droptune::bench
