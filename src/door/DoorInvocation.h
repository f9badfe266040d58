#pragma once
// The command line of droptune-door:
//   droptune-door [--rules FILE] [--log FILE] [--keep-going] DROPFILE -- DOOR [ARG...]
#include <string>
#include <vector>

#include "companion/ArgumentParser.h"

namespace droptune {

struct DoorInvocation {
  CommandAction action = CommandAction::kRun;
  std::string error;  // for kUsageError
  std::string rules;  // "" for DOORSYS.CFG in the current directory
  std::string log;    // "" for standard error
  bool keepGoing = false;
  std::string dropFile;
  std::vector<std::string> door;  // the door's program and its arguments

  static DoorInvocation parse(const std::vector<std::string>& arguments);
  static const char* help();
};

}  // namespace droptune
