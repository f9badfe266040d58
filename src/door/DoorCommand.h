#pragma once
// One run of droptune-door: the conversion as droptune does it, with nothing
// shown, then the decision whether the door starts, written as one log line:
//   TIME droptune-door: NODE-DIRECTORY: FILE converted (status 0); door started: DOOR
//   TIME droptune-door: NODE-DIRECTORY: FILE not converted (status N: CAUSE); door not started
// Control bytes of names and causes are shown as "?".
#include <string>
#include <vector>

namespace droptune {

class DoorHost;
class FileSystem;
class Interrupts;
class TextScreen;
struct DoorInvocation;

struct DoorDecision {
  int status = 0;  // the exit status when the door is not started
  bool startDoor = false;
  std::string program;  // the door's program as found, when it starts
};

class DoorCommand {
 public:
  // `screen` stands on a display that shows nothing.
  DoorCommand(FileSystem& files, Interrupts& interrupts, TextScreen& screen, DoorHost& host);

  DoorDecision run(const DoorInvocation& invocation);

  // The log line (with its line feed) from its parts, for the tests too.
  static std::string logLine(const std::string& time, const std::string& nodeDirectory,
                             const std::string& fileName, int status,
                             const std::vector<std::string>& report,
                             const std::string& doorOutcome);

 private:
  std::string dropFileOf(const std::string& given);
  std::string nodeDirectoryOf(const std::string& dropFile);

  FileSystem& files_;
  Interrupts& interrupts_;
  TextScreen& screen_;
  DoorHost& host_;
};

}  // namespace droptune
