#pragma once
// The command line of droptune-door:
//   droptune-door [--rules FILE] [--log FILE] [--keep-going] [--keep LINES] [--give-back]
//                 [CONVERSION OPTION]... [--save DIR [--save-mask] [--save-keep N]]
//                 [--say TEXT] DROPFILE -- DOOR [ARG...]
#include <optional>
#include <string>
#include <vector>

#include "companion/ArgumentParser.h"
#include "conversion/ConversionOptions.h"
#include "conversion/LineSet.h"

namespace droptune {

struct DoorInvocation {
  CommandAction action = CommandAction::kRun;
  std::string error;  // for kUsageError
  std::string rules;  // "" for DOORSYS.CFG in the current directory
  std::string log;    // "" for standard error
  bool keepGoing = false;
  LineSet keep;                    // lines left as the BBS wrote them
  bool giveBack = false;           // wait for the door, then give the BBS its own text back
  std::optional<std::string> say;  // for the caller when the door is not started
  std::string dropFile;
  std::vector<std::string> door;  // the door's program and its arguments
  ConversionOptions options;
  std::string save;  // "" for no copies of the run
  int saveKeep = 20;
  bool saveMask = false;

  static DoorInvocation parse(const std::vector<std::string>& arguments);
  static const char* help();
};

}  // namespace droptune
