#pragma once
// The command line of droptune-check:
//   droptune-check [--rules FILE] [PATH...]
// The words of PATH are joined by single blanks, as droptune joins its
// command line, so the same words name the same drop file.
#include <string>
#include <vector>

namespace droptune {

struct CheckInvocation {
  enum class Action { kRun, kHelp, kVersion, kUsageError };

  Action action = Action::kRun;
  std::string error;  // for kUsageError
  std::string rules;  // "" for DOORSYS.CFG in the current directory
  std::string path;   // as droptune's command tail: "" for DOOR.SYS

  static CheckInvocation parse(const std::vector<std::string>& arguments);
  static const char* help();
};

}  // namespace droptune
