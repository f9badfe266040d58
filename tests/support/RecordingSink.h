#pragma once
// A ByteSink that keeps what it was given, and how many write calls it took.
#include <string>

#include "platform/ByteSink.h"

namespace droptune::testing {

class RecordingSink : public ByteSink {
 public:
  void write(std::string_view bytes) override {
    bytes_.append(bytes);
    ++writes_;
  }
  const std::string& bytes() const { return bytes_; }
  int writes() const { return writes_; }

 private:
  std::string bytes_;
  int writes_ = 0;
};

}  // namespace droptune::testing
