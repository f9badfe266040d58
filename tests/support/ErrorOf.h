#pragma once
// The error number an action raises, or 0 when it raises none.
#include "base/RunError.h"

namespace droptune::testing {

template <typename Action>
int errorOf(Action&& action) {
  try {
    action();
  } catch (const RunError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace droptune::testing
