/*
 * Answers lookups from a map filled at construction and only searched afterwards.
 */
#pragma once
// An environment of given names and values.
#include <map>
#include <optional>
#include <string>

#include "platform/Environment.h"

namespace droptune::testing {

class FixedEnvironment : public Environment {
 public:
  FixedEnvironment() = default;
  explicit FixedEnvironment(std::map<std::string, std::string> values)
      : values_(std::move(values)) {}

  std::optional<std::string> value(const std::string& name) const override {
    const auto found = values_.find(name);
    // A name set to an empty value is still found, so it differs from an unset one.
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace droptune::testing
