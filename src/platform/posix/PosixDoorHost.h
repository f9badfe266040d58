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
  void tellCaller(const std::string& text) override;
  ProgramLookup findProgram(const std::string& name) override;
  ProgramLookup startProgram(const std::string& program,
                             const std::vector<std::string>& arguments) override;

  // Starts `program` as a child with the same streams, directory and
  // environment, and waits for it. Every signal that reaches this process
  // from another one (kill, not the terminal, whose signals reach the door
  // itself) while it waits is passed on to the door. A door that cannot be
  // started ends with 126 or 127, having said why on standard error.
  static DoorEnd runProgram(const std::string& program, const std::vector<std::string>& arguments);
  // Ends as `end` says the door ended: returns its status, or raises the
  // signal that killed it (without a core file) and returns 128 + N only
  // when that does not end the process.
  static int endAs(const DoorEnd& end);
};

}  // namespace droptune::posix
