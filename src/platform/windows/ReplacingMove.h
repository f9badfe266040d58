#pragma once
// Puts a new file in the place of an existing one in one step, as the
// replacement's rename must. The target is always open when this runs, if
// only by the run's own lock: a plain move cannot replace an open file on
// Windows. Virus scanners, indexers and the BBS itself hold a file open for
// a moment, which blocks the move; it is tried again for up to a second
// before the refusal counts.
#include <string>

#include "platform/Interrupts.h"

namespace droptune::windows {

class ReplacingMove {
 public:
  static constexpr int kRetryMilliseconds = 1000;

  // `interrupts` waits while the move is half done.
  explicit ReplacingMove(Interrupts& interrupts) : interrupts_(interrupts) {}

  // `from` in the place of `to`; returns the system error code, 0 when done.
  // A read-only target is refused (access denied) and left as it is.
  unsigned long replace(const std::wstring& from, const std::wstring& to);

 private:
  unsigned long moveOnce(const std::wstring& from, const std::wstring& to);

  Interrupts& interrupts_;
};

}  // namespace droptune::windows
