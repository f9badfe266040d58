#include "check/CheckCommand.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "check/CheckInvocation.h"
#include "check/LineChanges.h"
#include "check/RuleTrace.h"
#include "console/Progress.h"
#include "conversion/DropFileTable.h"
#include "conversion/FailureCause.h"
#include "conversion/RuleFile.h"
#include "platform/Interrupts.h"
#include "textfile/FileReplacement.h"
#include "textfile/PathLookup.h"
#include "textfile/TextLineReader.h"

namespace droptune {
namespace {

constexpr char kDefaultDropFile[] = "DOOR.SYS";

// A check holds nothing and makes no temporary file.
class NoInterrupts : public Interrupts {
 public:
  void hold() override {}
  void allow() override {}
  void watchTemporary(const std::string&) override {}
  void watchTerminal(TerminalHandle, std::string_view) override {}
};

// The load's marks go nowhere: a check draws nothing.
class SilentProgress : public Progress {
 public:
  void mark(char) override {}
  void pause() override {}
  int column() const override { return 1; }
};

Line withoutLeadingBlanks(const std::string& tail) {
  const auto first = tail.find_first_not_of(' ');
  return first == std::string::npos ? Line() : tail.substr(first);
}

std::string linesWord(int count) {
  return count == 1 ? "1 line" : std::to_string(count) + " lines";
}

std::string formatLine(TextFormat format) {
  return format == TextFormat::kUnix ? "Unix line ends (LF), written back with LF"
                                     : "DOS line ends (CR LF or CR), written back with CR LF";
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

CheckCommand::CheckCommand(FileSystem& files) : files_(files) {}

int CheckCommand::run(const CheckInvocation& invocation, CheckReport& report) {
  const Line argument = withoutLeadingBlanks(invocation.path);
  const Line path = argument.empty() ? Line(kDefaultDropFile) : argument;
  const Line ruleFile = invocation.rules.empty() ? Line(RuleFile::kFileName) : invocation.rules;
  report.heading("drop file " + CheckReport::quoted(path));
  if (!PathLookup(files_).findPlainFile(path)) {
    const std::string message = argument.empty()
                                    ? "Can't find DOOR.SYS in this Directory... Terminating.."
                                    : "Can't find DOOR.SYS in " + path + "... Terminating..";
    report.text("not found");
    report.result("droptune would show " + CheckReport::quoted(message) +
                  " and exit with status 53; nothing is read or written");
    return error::kFileNotFound;
  }
  RuleTrace rules(files_, report, ruleFile);
  bool inRules = false;
  try {
    DropFileTable table;
    DropFileTable::LoadReport loaded;
    Line found;
    concerning(path, [&] {
      SilentProgress progress;
      TextLineReader reader(files_);
      reader.open(path, ErrorPlace::kReaderOpenDropFile);
      found = reader.path();
      try {
        loaded = table.load(reader, progress);
      } catch (const RunError&) {
        describeUnloaded(reader.format(), found, report);
        throw;
      }
      reader.close();
      report.text(formatLine(loaded.format));
      report.text(anchorLine(loaded));
    });
    const LineChanges changes(files_, found);
    report.heading("rule file " + CheckReport::quoted(ruleFile));
    inRules = true;
    concerning(ruleFile, [&] { rules.apply(table); });
    inRules = false;
    // A file droptune may not write (read-only, say) stops it after the rules.
    concerning(path, [&] {
      NoInterrupts none;
      FileReplacement(files_, none).checkWritable(PathLookup(files_).resolve(found));
    });
    changes.report(report, table, loaded, rules);
  } catch (const RunError& failure) {
    return reportFailure(path, failure, inRules ? &rules : nullptr, report);
  } catch (const std::bad_alloc&) {
    return reportFailure(path, RunError(error::kOutOfStringSpace, ErrorPlace::kRunOutOfMemory),
                         nullptr, report);
  } catch (const std::length_error&) {
    return reportFailure(path, RunError(error::kOutOfStringSpace, ErrorPlace::kRunOutOfMemory),
                         nullptr, report);
  }
  report.result("droptune would rewrite " + CheckReport::quoted(path) + " and exit with status 0");
  return 0;
}

// A file that cannot be loaded is most often one read in the wrong format:
// a CR anywhere makes a Unix file one DOS line of LF bytes.
void CheckCommand::describeUnloaded(TextFormat format, const Line& found, CheckReport& report) {
  report.text(format == TextFormat::kUnix ? "Unix line ends (LF)" : "DOS line ends (CR LF or CR)");
  try {
    const LineChanges lines(files_, found);
    if (!lines.complete()) return;  // a line too long: the cause says so
    std::string text = lines.count() == 0 ? std::string("no line") : linesWord(lines.count());
    if (format == TextFormat::kDos && lines.holdsLineFeed()) {
      text += ", holding LF bytes: a lone LF ends no line in a file that holds a CR";
    }
    report.text(text);
  } catch (const RunError&) {
    // Reading it again failed: the failure droptune would meet is reported.
  }
}

int CheckCommand::reportFailure(const Line& path, const RunError& failure, RuleTrace* rules,
                                CheckReport& report) {
  if (rules != nullptr) rules->reportFailure();
  const std::string number = std::to_string(failure.number());
  report.result("droptune would stop with error " + number +
                " at pgm-ctr: " + std::to_string(static_cast<int>(failure.place())) + ", leave " +
                CheckReport::quoted(path) + " as it is and exit with status " + number);
  report.text("cause: " + CheckReport::visible(failureCause(failure)));
  return failure.number();
}

}  // namespace droptune
