#pragma once
// The environment the BBS started the command in, as the core sees it: a
// value by name. The core never reads the process's environment itself.
#include <optional>
#include <string>

namespace droptune {

class Environment {
 public:
  virtual ~Environment() = default;

  // The value of `name`, nothing when it is not set.
  virtual std::optional<std::string> value(const std::string& name) const = 0;
};

}  // namespace droptune
