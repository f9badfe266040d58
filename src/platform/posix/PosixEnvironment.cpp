#include "platform/posix/PosixEnvironment.h"

#include <cstdlib>

namespace droptune::posix {

std::optional<std::string> PosixEnvironment::value(const std::string& name) const {
  // Nothing here changes the environment, so the pointer stays valid.
  const char* found = std::getenv(name.c_str());
  if (found == nullptr) return std::nullopt;
  return std::string(found);
}

}  // namespace droptune::posix
