#pragma once
// The one failure type of the program. Raised where an operation fails, it
// travels untouched to the run's single report, which prints the error number
// and the place. RAII on the way closes files and removes temporary files.
#include <exception>

#include "base/ErrorPlace.h"

namespace droptune {

class RunError : public std::exception {
 public:
  RunError(int number, ErrorPlace place) : number_(number), place_(place) {}

  int number() const { return number_; }
  ErrorPlace place() const { return place_; }
  const char* what() const noexcept override { return "droptune run error"; }

 private:
  int number_;
  ErrorPlace place_;
};

// Raises `number` at `place` unless it is 0 (success at the host boundary).
inline void raiseIfFailed(int number, ErrorPlace place) {
  if (number != 0) throw RunError(number, place);
}

}  // namespace droptune
