#pragma once
// Sinks for the companion commands: one keeps what a run reports, so it can
// be put into a log line or shown in other words; one drops the banner.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteSink.h"

namespace droptune {

class CollectingSink : public ByteSink {
 public:
  void write(std::string_view bytes) override { text_.append(bytes); }
  const std::string& text() const { return text_; }
  // The text split at line feeds, without empty lines.
  std::vector<std::string> lines() const;

 private:
  std::string text_;
};

class DiscardingSink : public ByteSink {
 public:
  void write(std::string_view) override {}
};

}  // namespace droptune
