#pragma once
// One run of droptune-door: the door looked up, the conversion as droptune
// does it, with nothing shown, then the decision whether the door starts,
// written as one log line:
//   TIME droptune-door: NODE-DIRECTORY: FILE converted (status 0); door started: DOOR
//   TIME droptune-door: NODE-DIRECTORY: FILE not converted (status N: CAUSE); door not started
//   TIME droptune-door: NODE-DIRECTORY: FILE left as the BBS wrote it; door not started: DOOR: WHY
// A door that cannot be started is found before the conversion, which is
// then left out (unless --keep-going). When the start itself fails after
// the line was written, a second line says so:
//   TIME droptune-door: NODE-DIRECTORY: FILE converted (status 0); door not started: DOOR: WHY
// Every line goes through the one filter for logs and terminals.
#include <string>
#include <vector>

namespace droptune {

class DoorHost;
class Environment;
class FileSystem;
class Interrupts;
class TextScreen;
struct DoorInvocation;

struct DoorDecision {
  int status = 0;  // the exit status when the door is not started
  bool startDoor = false;
  std::string program;  // the door's program as found, when it starts
  // For the line of a start that fails.
  std::string nodeDirectory;
  std::string fileName;
  int conversion = 0;  // the conversion's status
  std::vector<std::string> report;
  std::vector<std::string> notes;  // the options' warnings, the copies saved
};

class DoorCommand {
 public:
  // `screen` stands on a display that shows nothing.
  DoorCommand(FileSystem& files, Interrupts& interrupts, TextScreen& screen, DoorHost& host);

  // Where a --set takes {env:NAME} from; none by default.
  void useEnvironment(const Environment& environment) { environment_ = &environment; }

  DoorDecision run(const DoorInvocation& invocation);
  // Becomes the door `decision` found. Returns only when that fails: the
  // shell's status for it (126 or 127), logged and said on standard error.
  static int startDoor(DoorHost& host, const DoorInvocation& invocation,
                       const DoorDecision& decision);

  // The log line (with its line feed) from its parts, for the tests too.
  // `notes` follow the door's outcome: warnings, the copies saved.
  static std::string logLine(const std::string& time, const std::string& nodeDirectory,
                             const std::string& fileName, int status,
                             const std::vector<std::string>& report, const std::string& doorOutcome,
                             const std::vector<std::string>& notes = {});

 private:
  std::string dropFileOf(const std::string& given);
  std::string save(const DoorInvocation& invocation, const std::string& named,
                   const std::string& written, bool doorStarts);
  std::string nodeDirectoryOf(const std::string& dropFile);
  static void writeLog(DoorHost& host, const DoorInvocation& invocation, const std::string& line);

  FileSystem& files_;
  Interrupts& interrupts_;
  TextScreen& screen_;
  DoorHost& host_;
  const Environment* environment_ = nullptr;
};

}  // namespace droptune
