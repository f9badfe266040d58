#pragma once
// The fuzz targets' invariant check: a broken invariant is a crash, so
// libFuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

namespace droptune::fuzz {

inline void require(bool holds, const char* invariant) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", invariant);
  std::abort();
}

}  // namespace droptune::fuzz
