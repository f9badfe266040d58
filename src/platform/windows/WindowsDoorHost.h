#pragma once
// droptune-door's host on Windows, and the start of the door: a process of
// its own (Windows cannot replace one), waited for, whose exit code becomes
// droptune-door's.
#include <string>
#include <utility>
#include <vector>

#include "platform/DoorHost.h"

namespace droptune::windows {

class WindowsDoorHost : public DoorHost {
 public:
  // `doorLine`: the door's command line, exactly as the caller typed it.
  explicit WindowsDoorHost(std::wstring doorLine) : doorLine_(std::move(doorLine)) {}

  std::string currentDirectory() override;
  std::string timestamp() override;
  std::string appendLog(const std::string& path, const std::string& line) override;
  void tellCaller(const std::string& text) override;
  // As CreateProcessW finds a program: a name with a directory as it is,
  // else in the program's folder, the current one, the system's and along
  // PATH; without an extension, each of PATHEXT's in turn.
  ProgramLookup findProgram(const std::string& name) override;

  // Windows cannot replace a process: starts `program` with the door's
  // command line as typed (`arguments` are that line split, for the log; a
  // batch file runs through the command interpreter), in the same console,
  // waits for it and ends this process with the door's exit code. Ctrl+C and
  // Ctrl+Break reach the door from the console itself and are left to it;
  // when the console closes, the door's status is still given. Returns only
  // when the door cannot be started: 126 and why.
  ProgramLookup startProgram(const std::string& program,
                             const std::vector<std::string>& arguments) override;
  // The same, for --give-back: returns how the door ended instead of ending
  // with it; a door that cannot be started ends with 126, having said why
  // on standard error.
  DoorEnd runProgram(const std::string& program);

 private:
  static std::string run(const std::string& program, const std::wstring& commandLine,
                         unsigned long& status);

  std::wstring doorLine_;
};

}  // namespace droptune::windows
