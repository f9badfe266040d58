#include "door/DoorCommand.h"

#include "base/PlainText.h"
#include "companion/CollectingSink.h"
#include "conversion/DropFileArgument.h"
#include "conversion/LineAdjustments.h"
#include "conversion/RuleFile.h"
#include "conversion/RunObserver.h"
#include "conversion/RunSequence.h"
#include "door/DoorInvocation.h"
#include "door/SavedRuns.h"
#include "platform/DoorHost.h"
#include "platform/FileSystem.h"
#include "textfile/PathLookup.h"

namespace droptune {
namespace {

std::string doorOutcome(const DoorInvocation& invocation, int status, const ProgramLookup& found) {
  if (status != 0 && !invocation.keepGoing) return "door not started";
  if (found.status != 0) return "door not started: " + invocation.door[0] + ": " + found.cause;
  if (status != 0) return "door started anyway (--keep-going): " + invocation.door[0];
  return "door started: " + invocation.door[0];
}

// What the options did beside droptune's conversion, for the log: a change
// is shown by the check, a refusal must be seen where the sysop looks.
class AdjustmentNotes : public RunObserver {
 public:
  void lineAdjusted(const Adjustment& step) override {
    if (!step.changed()) notes.push_back("warning: " + step.warning);
  }
  std::vector<std::string> notes;
};

// Line 4 holds the node number.
std::string nodeLine(const std::string& bytes) {
  std::size_t at = 0;
  for (int line = 1; line < 4; ++line) {
    const std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos) return "";
    at = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return bytes.substr(at, bytes.find_first_of("\r\n", at) - at);
}

std::string joined(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += (text.empty() ? "" : ", ") + path;
  return text;
}

}  // namespace

DoorCommand::DoorCommand(FileSystem& files, Interrupts& interrupts, TextScreen& screen,
                         DoorHost& host)
    : files_(files), interrupts_(interrupts), screen_(screen), host_(host) {}

DoorDecision DoorCommand::run(const DoorInvocation& invocation) {
  const std::string dropFile = dropFileOf(invocation.dropFile);
  const std::string named = DropFileArgument::of(dropFile).path;
  const std::size_t slash = named.rfind('/');
  DoorDecision decision;
  decision.fileName = slash == std::string::npos ? named : named.substr(slash + 1);
  decision.nodeDirectory = nodeDirectoryOf(named);

  // Found first: a door that cannot start would find the drop file changed
  // for nothing, and the BBS expects it back as written.
  const ProgramLookup found = host_.findProgram(invocation.door[0]);
  if (found.status != 0 && !invocation.keepGoing) {
    decision.status = found.status;
    writeLog(host_, invocation,
             plainText(host_.timestamp() + " droptune-door: " + decision.nodeDirectory + ": " +
                       decision.fileName + " left as the BBS wrote it; door not started: " +
                       invocation.door[0] + ": " + found.cause) +
                 "\n");
    return decision;
  }

  DiscardingSink banner;
  CollectingSink report;
  const Line rules = invocation.rules.empty() ? Line(RuleFile::kFileName) : invocation.rules;
  // Read before the run changes it; a file that is not there is the run's to report.
  std::string written;
  const bool saving = !invocation.save.empty() &&
                      SavedRuns::readBytes(files_, PathLookup(files_).resolve(named), written) == 0;
  RunSequence sequence(files_, interrupts_, banner, report, screen_, rules);
  sequence.keep(invocation.keep);
  AdjustmentNotes adjusted;
  sequence.observe(adjusted);
  sequence.setOptions(invocation.options, {host_.currentDirectory(), '/', environment_});
  const int status = sequence.run(dropFile);
  decision.conversion = status;
  decision.report = report.lines();
  decision.status = status;
  if (status == 0 || invocation.keepGoing) {
    decision.startDoor = found.status == 0;
    decision.program = found.path;
    if (found.status != 0) decision.status = found.status;
  }
  decision.notes = adjusted.notes;
  if (saving) decision.notes.push_back(save(invocation, named, written, decision.startDoor));
  writeLog(host_, invocation,
           logLine(host_.timestamp(), decision.nodeDirectory, decision.fileName, status,
                   decision.report, doorOutcome(invocation, status, found), decision.notes));
  return decision;
}

int DoorCommand::startDoor(DoorHost& host, const DoorInvocation& invocation,
                           const DoorDecision& decision) {
  const ProgramLookup failed = host.startProgram(decision.program, invocation.door);
  // Found, yet refused when started (a program being written is busy).
  host.appendLog("", plainText("droptune-door: " + decision.program + ": " + failed.cause) + "\n");
  writeLog(host, invocation,
           logLine(host.timestamp(), decision.nodeDirectory, decision.fileName, decision.conversion,
                   decision.report, "door not started: " + invocation.door[0] + ": " + failed.cause,
                   decision.notes));
  return failed.status;
}

void DoorCommand::writeLog(DoorHost& host, const DoorInvocation& invocation,
                           const std::string& line) {
  const std::string logFailure = host.appendLog(invocation.log, line);
  if (!logFailure.empty()) {
    // The line is not lost: it goes where it goes without --log.
    host.appendLog("", plainText("droptune-door: " + invocation.log + ": " + logFailure) + "\n");
    host.appendLog("", line);
  }
}

std::string DoorCommand::logLine(const std::string& time, const std::string& nodeDirectory,
                                 const std::string& fileName, int status,
                                 const std::vector<std::string>& report,
                                 const std::string& doorOutcome,
                                 const std::vector<std::string>& notes) {
  std::string line = time + " droptune-door: " + nodeDirectory + ": " + fileName;
  line += status == 0 ? " converted" : " not converted";
  line += " (status " + std::to_string(status);
  for (std::size_t i = 0; i < report.size(); ++i) line += (i == 0 ? ": " : "; ") + report[i];
  line += "); " + doorOutcome;
  for (const std::string& note : notes) line += "; " + note;
  return plainText(line) + "\n";
}

// The copies of this run: what the BBS wrote and, when the door starts,
// what it starts on. Whatever fails here, the door's run goes on.
std::string DoorCommand::save(const DoorInvocation& invocation, const std::string& named,
                              const std::string& written, bool doorStarts) {
  std::string directory = invocation.save;
  if (!files_.endsDirectory(directory.back())) directory += '/';
  SavedRuns saved(files_, {directory, invocation.saveKeep, invocation.saveMask});
  saved.begin(host_.timestamp(), nodeLine(written));
  saved.save("bbs", written);
  std::string door;
  if (doorStarts) {
    const int error = SavedRuns::readBytes(files_, PathLookup(files_).resolve(named), door);
    if (error == 0) saved.save("door", door);
  }
  saved.prune();
  std::string note = "saved: " + (saved.saved().empty() ? "nothing" : joined(saved.saved()));
  for (const std::string& warning : saved.warnings()) note += "; warning: " + warning;
  return note;
}

// A node directory stands for its DOOR.SYS, as a BBS that hands over the
// node's directory (not the file) expects.
std::string DoorCommand::dropFileOf(const std::string& given) {
  if (given.empty()) return given;  // droptune's own default, DOOR.SYS here
  const std::string found = PathLookup(files_).resolve(given);
  if (files_.status(found).kind != EntryKind::kDirectory) return given;
  return given.back() == '/' ? given + DropFileArgument::kDefaultName
                             : given + "/" + DropFileArgument::kDefaultName;
}

// Made absolute by the current directory, by the name alone: the directory
// may be gone, and a log line should name it as the BBS gave it.
std::string DoorCommand::nodeDirectoryOf(const std::string& dropFile) {
  const std::size_t slash = dropFile.rfind('/');
  std::string directory = slash == std::string::npos ? "" : dropFile.substr(0, slash);
  if (slash == 0) directory = "/";
  if (!directory.empty() && directory[0] == '/') return directory;
  const std::string current = host_.currentDirectory();
  if (directory.empty() || directory == ".") return current;
  if (directory.rfind("./", 0) == 0) directory.erase(0, 2);
  return current == "/" ? "/" + directory : current + "/" + directory;
}

}  // namespace droptune
