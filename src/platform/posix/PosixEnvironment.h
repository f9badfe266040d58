#pragma once
// The process's environment, as the BBS handed it over.
#include <optional>
#include <string>

#include "platform/Environment.h"

namespace droptune::posix {

class PosixEnvironment : public Environment {
 public:
  std::optional<std::string> value(const std::string& name) const override;
};

}  // namespace droptune::posix
