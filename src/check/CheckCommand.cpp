#include "check/CheckCommand.h"

#include <string>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "check/CheckInvocation.h"
#include "companion/CollectingSink.h"
#include "companion/DoorName.h"
#include "console/TextScreen.h"
#include "conversion/DropFileArgument.h"
#include "conversion/DryRunFileSystem.h"
#include "conversion/FailureCause.h"
#include "conversion/RuleFile.h"
#include "conversion/RunSequence.h"
#include "platform/DetachedDisplay.h"
#include "platform/FileSystem.h"
#include "platform/Interrupts.h"
#include "textfile/PathLookup.h"

namespace droptune {
namespace {

// A dry run holds nothing and makes no temporary file.
class NoInterrupts : public Interrupts {
 public:
  void hold() override {}
  void allow() override {}
  void watchTemporary(const std::string&) override {}
  void watchTerminal(TerminalHandle, std::string_view) override {}
};

std::string linesWord(int count) {
  return count == 1 ? "1 line" : std::to_string(count) + " lines";
}

std::string formatLine(TextFormat format, const ConversionOptions& options) {
  const TextFormat written = options.formatFor(format);
  std::string text = format == TextFormat::kUnix
                         ? "Unix line ends (LF), written back with "
                         : "DOS line ends (CR LF or CR), written back with ";
  text += written == TextFormat::kUnix ? "LF" : "CR LF";
  if (options.lineEnds != LineEnds::kKeep) {
    text += options.lineEnds == LineEnds::kUnix ? " (--line-ends unix)" : " (--line-ends dos)";
  }
  return text;
}

std::string anchorLine(const DropFileTable::LoadReport& loaded) {
  const std::string found = "anchor: line " + std::to_string(loaded.anchorLine) +
                            " holds the first \"/\" of lines 23 to 27";
  const int moved = loaded.anchorLine - DropFileTable::kAnchorSlot;
  if (loaded.layoutKept) {
    return "anchor: none of lines 23 to 27 holds \"/\"; the layout is kept, line 25 as it stands";
  }
  if (moved == 0) return found + "; nothing moves";
  const std::string realigned = "; it and the lines after it are realigned by ";
  if (moved < 0) return found + realigned + linesWord(-moved) + " down, to line 25";
  return found + realigned + linesWord(moved) + " up, to line 25; " +
         CheckReport::lineRange(DropFileTable::kFirstAnchorLine, loaded.anchorLine - 1) +
         " are dropped";
}

}  // namespace

CheckCommand::CheckCommand(FileSystem& files, TickClock& clock, RunSequence::FieldContext context)
    : files_(files), clock_(clock), context_(std::move(context)) {}

int CheckCommand::run(const CheckInvocation& invocation, CheckReport& report) {
  const DropFileArgument argument = DropFileArgument::of(invocation.path);
  report_ = &report;
  path_ = argument.path;
  given_ = argument.given;
  rules_.emplace(report, invocation.keep);
  changes_.reset();
  options_ = &invocation.options;
  adjustments_.clear();
  found_.clear();
  held_ = nullptr;
  report.heading("drop file " + CheckReport::quoted(argument.path));

  // Nothing is opened for writing either: watchers of the drop file see it
  // read, no more.
  DryRunFileSystem files(files_);
  NoInterrupts none;
  DiscardingSink console;
  DiscardingSink errors;
  DetachedDisplay display;
  TextScreen screen(display, clock_);
  const Line ruleFile = invocation.rules.empty() ? Line(RuleFile::kFileName) : invocation.rules;
  RunSequence sequence(files, none, console, errors, screen, ruleFile);
  sequence.observe(*this);
  sequence.dryRun();
  sequence.keep(invocation.keep);
  sequence.setOptions(invocation.options, context_);
  answered_ = false;
  // As droptune's main runs it: a tail of "--help" is answered, not looked up.
  int status = sequence.runCommand(CommandTail{invocation.path});
  if (answered_) return status;
  if (status == 0 && !invocation.options.name.empty()) status = reportName(invocation.options.name);
  if (status == 0) {
    report.result("droptune would rewrite " + CheckReport::quoted(path_) +
                  " and exit with status 0");
  }
  // After the whole report, so a package hook or a script sees why.
  if (invocation.strict && status == 0 && report.warnings() > 0) {
    report.text("--strict: " + std::to_string(report.warnings()) +
                (report.warnings() == 1 ? " warning" : " warnings") + ", so status 1");
    return kWarnedStatus;
  }
  return status;
}

// droptune-door takes a node's folder; droptune and droptune-check want the
// file, and a sysop who tried the door's line here sees why it is missing.
void CheckCommand::dropFileMissing(const DropFileArgument& argument) {
  report_->text("not found");
  if (!argument.given.empty()) {
    const FileStatus status = files_.status(PathLookup(files_).resolve(argument.given));
    if (status.error == 0 && status.kind == EntryKind::kDirectory) {
      const std::string inside =
          argument.given + (argument.given.back() == '/' ? "" : "/") + "DOOR.SYS";
      report_->warning(CheckReport::quoted(argument.given) +
                       " is a folder; droptune wants the file in it (such as " +
                       CheckReport::quoted(inside) + "): droptune-door takes the folder");
    }
  }
  report_->result("droptune would show " + CheckReport::quoted(argument.missingText()) +
                  " and exit with status 53; nothing is read or written");
}

// The file's own lines, for the changes, are read under the run's lock.
void CheckCommand::dropFileLoaded(const Line& found, const DropFileTable::LoadReport& loaded,
                                  const DropFileTable& table) {
  report_->text(formatLine(loaded.format, *options_));
  found_ = found;
  report_->text(anchorLine(loaded));
  if (!table.kept().empty()) report_->text("kept as read (--keep): lines " + table.kept().text());
  // Read again for the changes only: a failure there is none of the run's,
  // so it costs the list of changes, not the status.
  try {
    changes_.emplace(files_, *held_);
  } catch (const RunError&) {
    changes_.reset();
  }
}

// The format and the count of lines say most of why a file cannot be loaded.
void CheckCommand::dropFileHeld(const HeldFile& held) { held_ = &held; }

void CheckCommand::dropFileNotLoaded(const Line&, TextFormat format) {
  report_->text(format == TextFormat::kUnix ? "Unix line ends (LF)"
                                            : "DOS line ends (CR LF or CR)");
  try {
    const LineChanges lines(files_, *held_);
    if (!lines.complete()) return;  // a line too long: the cause says so
    report_->text(lines.count() == 0 ? std::string("no line") : linesWord(lines.count()));
  } catch (const RunError&) {
    // Reading it again failed: the failure the run met is reported.
  }
}

void CheckCommand::rulesStarting(const Line& name) {
  report_->heading("rule file " + CheckReport::quoted(name));
}

void CheckCommand::ruleApplied(const RuleOutcome& outcome) { rules_->ruleApplied(outcome); }

void CheckCommand::incompleteGroup(const RuleOutcome& outcome) { rules_->incompleteGroup(outcome); }

void CheckCommand::ruleStopped(const RuleOutcome& outcome) { rules_->ruleStopped(outcome); }

void CheckCommand::rulesEnded(TextFormat format, int rules) { rules_->rulesEnded(format, rules); }

void CheckCommand::lineAdjusted(const Adjustment& step) {
  if (adjustments_.empty()) report_->heading("options");
  adjustments_.push_back(step);
  if (!step.changed()) {
    report_->warning(CheckReport::visible(step.warning));
    return;
  }
  report_->text(CheckReport::visible(step.origin) + ": line " + std::to_string(step.line) + " " +
                CheckReport::quoted(step.before) + " -> " + CheckReport::quoted(step.after));
}

void CheckCommand::writeChecked(const DropFileTable& table,
                                const DropFileTable::LoadReport& loaded) {
  DropFileTable::LoadReport written = loaded;
  written.format = options_->formatFor(loaded.format);
  if (!changes_) {
    report_->heading("changes");
    report_->text("not shown: the file's own lines could not be read a second time");
    return;
  }
  changes_->report(*report_, table, written, *rules_, adjustments_);
  changes_->warnOfPaths(*report_, files_, table, loaded);
}

int CheckCommand::reportName(const std::string& name) {
  DoorName door(files_, found_, name);
  report_->heading("door name " + CheckReport::quoted(door.path()));
  switch (door.standing()) {
    case DoorName::Standing::kTheDropFile:
      report_->text("is the drop file itself: droptune-door makes nothing and removes nothing");
      return 0;
    case DoorName::Standing::kFree:
      report_->text("droptune-door would make it stand for " + CheckReport::quoted(found_) +
                    " after converting (a link, or a copy where the file system keeps one name"
                    " per file), and remove it when the door has ended");
      return 0;
    case DoorName::Standing::kAnotherFile:
      break;
  }
  report_->warning(CheckReport::visible(door.refusal()));
  report_->result("droptune-door would leave " + CheckReport::quoted(path_) +
                  " as it is, not start the door and exit with status 58");
  return error::kFileExists;
}

// With a "/" at its end the folder passes the existence check (it asks for
// any file in it) and its open fails instead.
void CheckCommand::warnOfFolder() {
  if (given_.empty()) return;
  const FileStatus status = files_.status(PathLookup(files_).resolve(given_));
  if (status.error != 0 || status.kind != EntryKind::kDirectory) return;
  const std::string inside = given_ + (given_.back() == '/' ? "" : "/") + "DOOR.SYS";
  report_->warning(CheckReport::quoted(given_) +
                   " is a folder; droptune wants the file in it (such as " +
                   CheckReport::quoted(inside) + "): droptune-door takes the folder");
}

void CheckCommand::tailAnswered() {
  answered_ = true;
  report_->result(
      "droptune would answer with its usage or version and exit with status 0; "
      "nothing is read or written");
}

void CheckCommand::runStopped(const RunError& failure) {
  const std::string number = std::to_string(failure.number());
  report_->result("droptune would stop with error " + number +
                  " at pgm-ctr: " + std::to_string(static_cast<int>(failure.place())) + ", leave " +
                  CheckReport::quoted(path_) + " as it is and exit with status " + number);
  report_->text("cause: " + CheckReport::visible(failureCause(failure)));
  if (failure.file() == path_) warnOfFolder();
}

}  // namespace droptune
