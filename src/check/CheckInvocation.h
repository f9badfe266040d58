#pragma once
// The command line of droptune-check:
//   droptune-check [--rules FILE] [--strict] [--keep LINES] [CONVERSION OPTION]... [PATH...]
// The words of PATH are joined by single blanks, as droptune joins its
// command line, so the same words name the same drop file.
#include <string>
#include <vector>

#include "companion/ArgumentParser.h"
#include "conversion/ConversionOptions.h"
#include "conversion/LineSet.h"

namespace droptune {

struct CheckInvocation {
  CommandAction action = CommandAction::kRun;
  std::string error;  // for kUsageError
  std::string rules;  // "" for DOORSYS.CFG in the current directory
  LineSet keep;       // lines left as the BBS wrote them
  std::string path;   // as droptune's command tail: "" for DOOR.SYS
  ConversionOptions options;
  bool strict = false;  // a warning makes a status of 0 into 1

  static CheckInvocation parse(const std::vector<std::string>& arguments);
  static const char* help();
};

}  // namespace droptune
