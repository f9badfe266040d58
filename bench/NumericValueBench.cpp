// numericValue over a mixed table of line-number texts: the plain numbers a
// rule file mostly holds, and the rarer forms (based, exponent, long digit
// strings, no number at all) that take other paths through the parser.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/Line.h"
#include "conversion/NumericValue.h"

namespace droptune::bench {
namespace {

std::vector<Line> mixedTexts() {
  return {"7",          "23",      "52",           "  7",        "7 and more",
          "\t\n12",     "2.5",     "52.5",         "-1",         "+3.",
          ".5",         "1E1",     "1d2",          "2.5000001",  "12345678901234567890123",
          "0000000042", "&H1A",    "&hFFFF",       "&B101",      "&O17",
          "&Q777",      "&7",      "&H",           "abc",        "",
          "-",          "1e99999", "3.4028235E38", "00.00001e5", "   "};
}

void BM_NumericValueMixed(benchmark::State& state) {
  const std::vector<Line> texts = mixedTexts();
  for (auto _ : state) {
    for (const Line& text : texts) benchmark::DoNotOptimize(numericValue(text));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_NumericValueMixed);

// The common case alone: a short decimal line number.
void BM_NumericValueShortDecimal(benchmark::State& state) {
  const Line text = "23";
  for (auto _ : state) benchmark::DoNotOptimize(numericValue(text));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_NumericValueShortDecimal);

}  // namespace
}  // namespace droptune::bench
