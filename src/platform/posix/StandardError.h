#pragma once
// Standard error as a ByteSink: each write reaches the host before it returns.
#include "platform/ByteSink.h"

namespace droptune::posix {

class StandardError : public ByteSink {
 public:
  void write(std::string_view bytes) override;
};

}  // namespace droptune::posix
