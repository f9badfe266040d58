#pragma once
// droptune-door's host on Windows, and the start of the door: a process of
// its own (Windows cannot replace one), waited for, whose exit code becomes
// droptune-door's.
#include <string>

#include "platform/DoorHost.h"

namespace droptune::windows {

class WindowsDoorHost : public DoorHost {
 public:
  std::string currentDirectory() override;
  std::string timestamp() override;
  std::string appendLog(const std::string& path, const std::string& line) override;
  // As CreateProcessW finds a program: a name with a directory as it is,
  // else in the program's folder, the current one, the system's and along
  // PATH; without an extension, each of PATHEXT's in turn.
  ProgramLookup findProgram(const std::string& name) override;

  // Starts `program` with the command line `commandLine` exactly as given
  // (a batch file through the command interpreter), in the same console,
  // and waits for it. Ctrl+C and Ctrl+Break reach the door from the console
  // itself and are left to it; when the console closes, the door's status is
  // still given. Returns the door's exit code, or 126 having said why on
  // standard error.
  static unsigned long startProgram(const std::string& program, const std::wstring& commandLine);
};

}  // namespace droptune::windows
