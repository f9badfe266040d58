#pragma once
// A command tail that asks droptune about itself instead of naming a drop
// file: exactly "--help" or "--version", or "/?" on a host that reads it as
// a request for help. Every other tail is a path, as it always was, so a
// drop file called "-h" or "--help " is still found.
#include <optional>
#include <string>

#include "platform/CommandLine.h"

namespace droptune {

// What droptune writes on standard output for such a tail (its usage or
// its version, ending in a line end); nothing for a path.
std::optional<std::string> tailAnswer(const CommandTail& tail);

}  // namespace droptune
