#pragma once
// One run of droptune-door: the door looked up, the conversion as droptune
// does it, with nothing shown, then the decision whether the door starts,
// written as one log line:
//   TIME droptune-door: NODE-DIRECTORY: FILE converted (status 0), rules RULES; door started: DOOR
//   TIME droptune-door: NODE-DIRECTORY: FILE not converted (status N: CAUSE), rules RULES;
//     door not started
//   TIME droptune-door: NODE-DIRECTORY: FILE left as the BBS wrote it; door not started: DOOR: WHY
// A door that cannot be started is found before the conversion, which is
// then left out (unless --keep-going). When the start itself fails after
// the line was written, a second line says so:
//   TIME droptune-door: NODE-DIRECTORY: FILE converted (status 0), rules RULES;
//     door not started: DOOR: WHY
// The node directory and the rule file are absolute and tidied (LoggedPath).
// FILE is the drop file as the file system names it, with "(given as NAME)"
// when its case differs from the name given. With --give-back a second line
// follows the door:
//   TIME droptune-door: NODE-DIRECTORY: FILE given back (door ended with status N): WHAT
//   TIME droptune-door: NODE-DIRECTORY: FILE not given back (door ended ...): WHY
// Every line goes through the one filter for logs and terminals. With --say
// the caller is told when the door is not started.
#include <memory>
#include <string>
#include <vector>

#include "base/Line.h"
#include "conversion/RunObserver.h"
#include "door/GiveBack.h"
#include "door/SavedRuns.h"
#include "platform/DoorHost.h"

namespace droptune {

class DoorHost;
class DoorName;
struct HeldFile;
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
  int conversion = 0;     // the conversion's status
  std::string rulesPath;  // the rule file, as logged
  std::vector<std::string> report;
  std::vector<std::string> notes;  // the options' warnings, the copies saved
  // For --give-back: the drop file droptune wrote and what to give back;
  // none when droptune wrote nothing.
  Line found;
  Line foundTarget;  // `found` with the links the run found there followed
  std::shared_ptr<const GiveBack> giveBack;
  // --name: the name made beside the drop file, "" when none was; what it
  // stands for; whether it is a copy (else a link).
  std::string doorName;
  std::string dropFound;
  bool nameIsCopy = false;
  // Wait for the door instead of becoming it: --give-back, or a name that
  // must go when the door has ended.
  bool waitForDoor = false;
  // --save: the run's copies' stem, for the copy of what the BBS got back.
  std::string savedStem;
};

class DoorCommand : private RunObserver {
 public:
  // `screen` stands on a display that shows nothing.
  DoorCommand(FileSystem& files, Interrupts& interrupts, TextScreen& screen, DoorHost& host);

  // Where a --set takes {env:NAME} from (none by default), and the host's
  // separator that {dir} joins a relative folder to the current one with.
  void useEnvironment(const Environment& environment, char separator = '/') {
    environment_ = &environment;
    separator_ = separator;
  }

  DoorDecision run(const DoorInvocation& invocation);
  // After a door droptune-door waited for: what the door wrote under
  // --name reaches the drop file, and the name goes. A note for the log,
  // "" when there is nothing to say; logged otherwise.
  std::string afterDoor(const DoorInvocation& invocation, const DoorDecision& decision);
  // Becomes the door `decision` found. Returns only when that fails: the
  // shell's status for it (126 or 127), logged and said on standard error.
  static int startDoor(DoorHost& host, const DoorInvocation& invocation,
                       const DoorDecision& decision);
  // The door was found but `failed` to start (for a door waited for, the
  // host's start failed in its child): logged, said on standard error with
  // its name filtered, and the shell's status returned.
  static int notStarted(DoorHost& host, const DoorInvocation& invocation,
                        const DoorDecision& decision, const ProgramLookup& failed);
  // After a door started with --give-back has ended as `end`: gives the BBS
  // its own text back in the drop file the door left (as safely as droptune
  // writes it) and logs what was given back. A file that cannot be read as
  // lines is left as the door left it, and the log says so.
  void giveBack(const DoorInvocation& invocation, const DoorDecision& decision, const DoorEnd& end);

  // The log line (with its line feed) from its parts, for the tests too.
  // `notes` follow the door's outcome: warnings, the copies saved.
  static std::string logLine(const std::string& time, const std::string& nodeDirectory,
                             const std::string& fileName, const std::string& rulesPath, int status,
                             const std::vector<std::string>& report, const std::string& doorOutcome,
                             const std::vector<std::string>& notes = {});

 private:
  std::string dropFileOf(const std::string& given);
  std::string makeName(DoorName& name, DoorDecision& decision);
  std::size_t nameStart(const DoorDecision& decision) const;
  std::string save(const DoorInvocation& invocation, const std::string& named,
                   const std::string& written, DoorDecision& decision);
  SavedRuns::Settings saveSettings(const DoorInvocation& invocation) const;
  std::string saveBack(const DoorInvocation& invocation, const DoorDecision& decision);
  std::string nodeDirectoryOf(const std::string& dropFile);
  static void writeLog(DoorHost& host, const DoorInvocation& invocation, const std::string& line);
  void dropFileLoaded(const Line& found, const DropFileTable::LoadReport& loaded,
                      const DropFileTable& table) override;
  void dropFileWritten(const DropFileTable& table,
                       const DropFileTable::LoadReport& loaded) override;
  void lineAdjusted(const Adjustment& step) override;
  void dropFileUnlocked(const Line& found) override;
  void dropFileHeld(const HeldFile& held) override;
  // Reads the file the door left, merges, writes it back; what was given back.
  std::string writeBack(const DoorDecision& decision, const DoorEnd& end);
  static void tellCaller(DoorHost& host, const DoorInvocation& invocation);

  FileSystem& files_;
  Interrupts& interrupts_;
  TextScreen& screen_;
  DoorHost& host_;
  const Environment* environment_ = nullptr;
  char separator_ = '/';
  // For one run.
  bool keepOriginal_ = false;
  Line found_;
  const HeldFile* held_ = nullptr;  // the run's, while it runs
  Line foundTarget_;
  bool followTarget_ = false;  // --give-back or --name write the file again
  std::string original_;       // the drop file's bytes as the BBS wrote them
  bool originalRead_ = false;
  std::shared_ptr<const GiveBack> giveBack_;
  std::vector<std::string> notes_;  // the options' warnings
};

}  // namespace droptune
