#pragma once
// The process's environment, as the BBS handed it over, in CP437 as the
// drop file holds text; a character CP437 has not becomes "?".
#include <optional>
#include <string>

#include "platform/Environment.h"

namespace droptune::windows {

class WindowsEnvironment : public Environment {
 public:
  std::optional<std::string> value(const std::string& name) const override;
};

}  // namespace droptune::windows
