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
  ProgramLookup startProgram(const std::string& program,
                             const std::vector<std::string>& arguments) override;
};

}  // namespace droptune::posix
