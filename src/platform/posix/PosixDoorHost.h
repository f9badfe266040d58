#pragma once
// droptune-door's host on POSIX systems, and the start of the door itself.
#include <string>
#include <vector>

#include "platform/DoorHost.h"

namespace droptune::posix {

class PosixDoorHost : public DoorHost {
 public:
  std::string currentDirectory() override;
  std::string timestamp() override;
  std::string appendLog(const std::string& path, const std::string& line) override;
  ProgramLookup findProgram(const std::string& name) override;

  // Replaces the process by `program` with `arguments` (the first being the
  // name it was called by), keeping the standard streams, the directory and
  // the environment. Returns only when that fails: 126 or 127, having said
  // why on standard error.
  static int startProgram(const std::string& program, const std::vector<std::string>& arguments);
};

}  // namespace droptune::posix
