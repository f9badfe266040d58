#pragma once
// Somewhere bytes go unchanged and in order, each write reaching the host
// before it returns: standard output (the console device) or standard error.
#include <string_view>

namespace droptune {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

}  // namespace droptune
