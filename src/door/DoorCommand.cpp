#include "door/DoorCommand.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/ErrorNumber.h"
#include "base/PlainText.h"
#include "base/RunError.h"
#include "companion/CollectingSink.h"
#include "companion/DoorName.h"
#include "console/TextScreen.h"
#include "conversion/DropFileArgument.h"
#include "conversion/FailureCause.h"
#include "conversion/LineAdjustments.h"
#include "conversion/RuleFile.h"
#include "conversion/RunObserver.h"
#include "conversion/RunSequence.h"
#include "door/DoorInvocation.h"
#include "door/LoggedPath.h"
#include "door/SavedRuns.h"
#include "platform/DoorHost.h"
#include "platform/FileSystem.h"
#include "textfile/FileLock.h"
#include "textfile/FileReplacement.h"
#include "textfile/PathLookup.h"
#include "textfile/TextLineReader.h"
#include "textfile/TextLineWriter.h"

namespace droptune {
namespace {

// The BBS's own bytes, read from the file the run locked: by its name they
// could be another file's, one the BBS user may not read, by now.
int readHeld(FileSystem& files, const HeldFile& held, std::string& bytes) {
  constexpr std::size_t kLimit = std::size_t{1} << 22;
  bytes.clear();
  char buffer[16384];
  while (bytes.size() < kLimit) {
    const IoResult read = files.readAt(held.handle, bytes.size(), buffer, sizeof buffer);
    if (read.error != 0) return read.error;
    if (read.count == 0) break;
    bytes.append(buffer, std::min(read.count, kLimit - bytes.size()));
  }
  return 0;
}

std::string doorOutcome(const DoorInvocation& invocation, int status, const ProgramLookup& found) {
  if (status != 0 && !invocation.keepGoing) return "door not started";
  if (found.status != 0) return "door not started: " + invocation.door[0] + ": " + found.cause;
  if (status != 0) return "door started anyway (--keep-going): " + invocation.door[0];
  return "door started: " + invocation.door[0];
}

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

std::string endedAs(const DoorEnd& end) {
  return end.signal != 0 ? "door ended by signal " + std::to_string(end.signal)
                         : "door ended with status " + std::to_string(end.status);
}

std::string lastName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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
  // Which folder's DOORSYS.CFG a run without --rules took is the first thing
  // a sysop asks of a log.
  const Line rules = invocation.rules.empty() ? Line(RuleFile::kFileName) : invocation.rules;
  decision.rulesPath = loggedPath(rules, host_.currentDirectory());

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
    tellCaller(host_, invocation);
    return decision;
  }
  // A name that stands for another file is refused before anything changes.
  const std::string dropFound = PathLookup(files_).resolve(named);
  std::optional<DoorName> doorName;
  if (!invocation.options.name.empty()) {
    doorName.emplace(files_, dropFound, invocation.options.name);
    if (doorName->standing() == DoorName::Standing::kAnotherFile) {
      decision.status = error::kFileExists;
      writeLog(host_, invocation,
               plainText(host_.timestamp() + " droptune-door: " + decision.nodeDirectory + ": " +
                         decision.fileName + " left as the BBS wrote it (status 58); " +
                         "door not started: " + doorName->refusal()) +
                   "\n");
      tellCaller(host_, invocation);
      return decision;
    }
  }

  DiscardingSink banner;
  CollectingSink report;
  // Read before the run changes it; a file that is not there is the run's to report.
  std::string written;
  const bool saving = !invocation.save.empty() &&
                      SavedRuns::readBytes(files_, PathLookup(files_).resolve(named), written) == 0;
  keepOriginal_ = invocation.giveBack;
  followTarget_ = invocation.giveBack || !invocation.options.name.empty();
  found_.clear();
  foundTarget_.clear();
  originalRead_ = false;
  giveBack_.reset();
  notes_.clear();
  RunSequence sequence(files_, interrupts_, banner, report, screen_, rules);
  sequence.keep(invocation.keep);
  sequence.observe(*this);
  sequence.setOptions(invocation.options, {host_.currentDirectory(), separator_, environment_});
  const int status = sequence.run(dropFile);
  // The file converted, as the file system names it: a BBS writing Door.Sys
  // finds that name in the log.
  if (!found_.empty() && lastName(found_) != decision.fileName) {
    decision.fileName = lastName(found_) + " (given as " + decision.fileName + ")";
  }
  decision.found = found_;
  decision.foundTarget = foundTarget_;
  decision.giveBack = giveBack_;
  decision.conversion = status;
  decision.report = report.lines();
  decision.status = status;
  if (status == 0 || invocation.keepGoing) {
    decision.startDoor = found.status == 0;
    decision.program = found.path;
    if (found.status != 0) decision.status = found.status;
  }
  decision.notes = notes_;
  std::string outcome = doorOutcome(invocation, status, found);
  if (decision.startDoor && doorName) {
    if (const std::string failed = makeName(*doorName, decision); !failed.empty()) {
      outcome = "door not started: " + failed;
    }
  }
  decision.waitForDoor = decision.startDoor && (invocation.giveBack || !decision.doorName.empty());
  if (saving) decision.notes.push_back(save(invocation, named, written, decision));
  writeLog(host_, invocation,
           logLine(host_.timestamp(), decision.nodeDirectory, decision.fileName, decision.rulesPath,
                   status, decision.report, outcome, decision.notes));
  if (!decision.startDoor) tellCaller(host_, invocation);
  return decision;
}

// After converting, so the name stands for what the door is to read.
std::string DoorCommand::makeName(DoorName& name, DoorDecision& decision) {
  try {
    const DoorName::Made made = name.make();
    if (made == DoorName::Made::kNothing) return "";
    decision.doorName = name.path();
    decision.dropFound = name.dropFile();
    decision.nameIsCopy = made == DoorName::Made::kCopy;
    decision.notes.push_back("--name: " + name.path() +
                             (decision.nameIsCopy ? " is a copy of " : " is a link to ") +
                             name.dropFile());
    return "";
  } catch (const RunError& failure) {
    decision.startDoor = false;
    decision.status = failure.number();
    return failure.number() == error::kFileExists
               ? name.refusal()
               : "--name: " + name.path() + ": " +
                     failureCause(RunError(failure.number(), ErrorPlace::kDoorNameCopy));
  }
}

std::string DoorCommand::afterDoor(const DoorInvocation& invocation, const DoorDecision& decision) {
  if (decision.doorName.empty()) return "";
  DoorName name(files_, decision.dropFound, decision.doorName.substr(nameStart(decision)));
  name.adopt(decision.nameIsCopy ? DoorName::Made::kCopy : DoorName::Made::kLink);
  std::string note;
  try {
    // What the door left under its own name is the drop file's now.
    if (const auto content = name.doorContent()) {
      FileLock lock(files_, screen_.clock());
      lock.acquire(decision.dropFound, ErrorPlace::kDoorNameCopy);
      // A link put in the drop file's place while the door ran: its target
      // is no file of the BBS's.
      if (lock.held().path() != decision.foundTarget) {
        throw RunError(error::kAccessDenied, ErrorPlace::kReaderOpen);
      }
      FileReplacement replacement(files_, interrupts_);
      replacement.begin(decision.dropFound);
      replacement.add(*content);
      replacement.commit();
      note = "--name: what the door wrote in " + decision.doorName + " is in " + decision.dropFound;
    }
  } catch (const RunError& failure) {
    // The door's only copy of what it wrote: kept, not removed.
    note = "--name: what the door wrote in " + decision.doorName + " could not be put in " +
           decision.dropFound + ": " + failureCause(failure) + "; " + decision.doorName +
           " is left as the door left it";
    name.adopt(DoorName::Made::kNothing);
  }
  if (const int error = name.remove(); error != 0) {
    note += std::string(note.empty() ? "" : "; ") + "--name: " + decision.doorName +
            " could not be removed: " + failureCause(RunError(error, ErrorPlace::kDoorName));
  }
  if (!note.empty()) {
    writeLog(host_, invocation,
             plainText(host_.timestamp() + " droptune-door: " + decision.nodeDirectory + ": " +
                       decision.fileName + ": " + note) +
                 "\n");
  }
  return note;
}

std::size_t DoorCommand::nameStart(const DoorDecision& decision) const {
  std::size_t start = decision.doorName.size();
  while (start > 0 && !files_.endsDirectory(decision.doorName[start - 1])) --start;
  return start;
}

int DoorCommand::startDoor(DoorHost& host, const DoorInvocation& invocation,
                           const DoorDecision& decision) {
  return notStarted(host, invocation, decision,
                    host.startProgram(decision.program, invocation.door));
}

// Found, yet refused when started (a program being written is busy).
int DoorCommand::notStarted(DoorHost& host, const DoorInvocation& invocation,
                            const DoorDecision& decision, const ProgramLookup& failed) {
  host.appendLog("", plainText("droptune-door: " + decision.program + ": " + failed.cause) + "\n");
  writeLog(
      host, invocation,
      logLine(host.timestamp(), decision.nodeDirectory, decision.fileName, decision.rulesPath,
              decision.conversion, decision.report,
              "door not started: " + invocation.door[0] + ": " + failed.cause, decision.notes));
  tellCaller(host, invocation);
  return failed.status;
}

// Else the caller sees a blank screen and the BBS's menu again.
void DoorCommand::tellCaller(DoorHost& host, const DoorInvocation& invocation) {
  if (invocation.say) host.tellCaller(*invocation.say + "\r\n");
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

// What the options did beside droptune's conversion, for the log: a change
// is shown by the check, a refusal must be seen where the sysop looks.
void DoorCommand::lineAdjusted(const Adjustment& step) {
  if (!step.changed()) notes_.push_back("warning: " + step.warning);
}

// A run without a lock may mix with the BBS's own write: the sysop must see it.
void DoorCommand::dropFileHeld(const HeldFile& held) { held_ = &held; }

void DoorCommand::dropFileUnlocked(const Line& found) {
  notes_.push_back("warning: " + found +
                   " was not locked: its file system keeps no locks, so nothing kept other "
                   "programs out while it was converted");
}

// Read under the run's lock: exactly the bytes the table was loaded from.
void DoorCommand::dropFileLoaded(const Line& found, const DropFileTable::LoadReport&,
                                 const DropFileTable&) {
  found_ = found;
  // The file a write after the door may replace: a link the BBS made is
  // followed as the run followed it, one put there later is not.
  if (followTarget_) {
    try {
      foundTarget_ = FileLock::followLinks(files_, found);
    } catch (const RunError&) {
      foundTarget_ = found;
    }
  }
  if (keepOriginal_) originalRead_ = readHeld(files_, *held_, original_) == 0;
}

void DoorCommand::dropFileWritten(const DropFileTable& table,
                                  const DropFileTable::LoadReport& loaded) {
  if (originalRead_) giveBack_ = std::make_shared<GiveBack>(original_, table, loaded);
  original_ = std::string();
}

void DoorCommand::giveBack(const DoorInvocation& invocation, const DoorDecision& decision,
                           const DoorEnd& end) {
  const std::string head =
      host_.timestamp() + " droptune-door: " + decision.nodeDirectory + ": " + decision.fileName;
  if (decision.giveBack == nullptr) {
    writeLog(host_, invocation,
             plainText(head + " not given back (" + endedAs(end) + "): droptune did not write it") +
                 "\n");
    return;
  }
  std::string outcome;
  try {
    concerning(decision.found, [&] { outcome = writeBack(decision, end); });
  } catch (const RunError& failure) {
    outcome = " not given back (" + endedAs(end) + "): " + failureCause(failure) +
              "; left as the door left it";
  }
  if (!decision.savedStem.empty()) outcome += "; " + saveBack(invocation, decision);
  writeLog(host_, invocation, plainText(head + outcome) + "\n");
}

SavedRuns::Settings DoorCommand::saveSettings(const DoorInvocation& invocation) const {
  std::string directory = invocation.save;
  if (!files_.endsDirectory(directory.back())) directory += '/';
  return {directory, invocation.saveKeep, invocation.saveMask};
}

// What the BBS got back, beside the run's other copies.
std::string DoorCommand::saveBack(const DoorInvocation& invocation, const DoorDecision& decision) {
  SavedRuns saved(files_, saveSettings(invocation));
  saved.resume(decision.savedStem);
  std::string back;
  if (const int error = SavedRuns::readBytes(files_, decision.found, back); error != 0) {
    return "saved: nothing; warning: --save: cannot read " + decision.found + ": " +
           failureCause(RunError(error, ErrorPlace::kDoorNameCopy));
  }
  saved.save("back", back);
  std::string note = "saved: " + (saved.saved().empty() ? "nothing" : joined(saved.saved()));
  for (const std::string& warning : saved.warnings()) note += "; warning: " + warning;
  return note;
}

std::string DoorCommand::writeBack(const DoorDecision& decision, const DoorEnd& end) {
  std::string outcome;
  {
    // Held from the read to the write, as a run holds it.
    FileLock lock(files_, screen_.clock());
    lock.acquire(decision.found, ErrorPlace::kReaderOpenDropFile);
    // A link that was not there when the run read the file was put while
    // the door ran, by anyone who may write the folder, and its target is
    // no file of the BBS's.
    if (lock.held().path() != decision.foundTarget) {
      return " not given back (" + endedAs(end) + "): " + decision.found +
             ": a symbolic link now stands in its place, which is not followed; left as the door "
             "left it";
    }
    std::vector<Line> door;
    {
      TextLineReader reader(files_);
      reader.open(lock.held());
      while (!reader.atEnd() && door.size() < DropFileTable::kLastLine) {
        door.push_back(reader.readLine());
      }
    }
    const GiveBack::Result merged = decision.giveBack->merge(door);
    TextLineWriter writer(files_, interrupts_, lock.held());
    writer.writeText(merged.bytes);
    writer.close();
    outcome = " given back (" + endedAs(end) + "): ";
    outcome += merged.givenBack.empty()
                   ? std::string("no line droptune changed was left as it wrote it")
                   : "the BBS's own text on line" +
                         std::string(merged.givenBack.size() > 1 ? "s " : " ") +
                         GiveBack::listed(merged.givenBack);
    if (!merged.doorChanges.empty()) {
      outcome += "; the door's changes kept on line" +
                 std::string(merged.doorChanges.size() > 1 ? "s " : " ") +
                 GiveBack::listed(merged.doorChanges);
    }
    if (!merged.notTaken.empty()) {
      const bool one = merged.notTaken.size() == 1;
      outcome += std::string("; the door's line") + (one ? " " : "s ") +
                 GiveBack::listed(merged.notTaken) + " left out: the BBS's file has no such line" +
                 (one ? "" : "s");
    }
  }
  return outcome;
}

std::string DoorCommand::logLine(const std::string& time, const std::string& nodeDirectory,
                                 const std::string& fileName, const std::string& rulesPath,
                                 int status, const std::vector<std::string>& report,
                                 const std::string& doorOutcome,
                                 const std::vector<std::string>& notes) {
  std::string line = time + " droptune-door: " + nodeDirectory + ": " + fileName;
  line += status == 0 ? " converted" : " not converted";
  line += " (status " + std::to_string(status);
  for (std::size_t i = 0; i < report.size(); ++i) line += (i == 0 ? ": " : "; ") + report[i];
  line += "), rules " + rulesPath + "; " + doorOutcome;
  for (const std::string& note : notes) line += "; " + note;
  return plainText(line) + "\n";
}

// The copies of this run: what the BBS wrote and, when the door starts,
// what it starts on. Whatever fails here, the door's run goes on.
std::string DoorCommand::save(const DoorInvocation& invocation, const std::string& named,
                              const std::string& written, DoorDecision& decision) {
  const bool doorStarts = decision.startDoor;
  SavedRuns saved(files_, saveSettings(invocation));
  saved.begin(host_.timestamp(), nodeLine(written));
  decision.savedStem = saved.stem();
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

std::string DoorCommand::nodeDirectoryOf(const std::string& dropFile) {
  const std::size_t slash = dropFile.rfind('/');
  std::string directory = slash == std::string::npos ? "." : dropFile.substr(0, slash);
  if (slash == 0) directory = "/";
  return loggedPath(directory, host_.currentDirectory());
}

}  // namespace droptune
