#pragma once
// The arguments of a companion command on Windows, from its own command
// line, in CP437 as the core takes names.
#include <string>
#include <vector>

#include "platform/windows/WindowsArguments.h"

namespace droptune::windows {

struct CompanionArguments {
  std::vector<WindowsArgument> split;  // the program's name first
  std::vector<std::string> bytes;      // the arguments after the name, in CP437
  // The first argument (counted after the name) with a character CP437 has
  // not, or -1.
  int firstOutsideCp437 = -1;

  static CompanionArguments ofThisProcess();
};

}  // namespace droptune::windows
