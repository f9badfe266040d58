#include "check/CheckCommand.h"

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Cp437.h"
#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "check/CheckInvocation.h"
#include "console/Progress.h"
#include "conversion/DropFileTable.h"
#include "conversion/FailureCause.h"
#include "conversion/NumericValue.h"
#include "conversion/RuleFile.h"
#include "textfile/PathLookup.h"
#include "textfile/TextLineReader.h"

namespace droptune {
namespace {

constexpr char kDefaultDropFile[] = "DOOR.SYS";
constexpr int kEmptyLine = 23;
constexpr int kCountLine = 24;
// Lines of the file read past the last one written, to say how many are left out.
constexpr int kLinesRead = DropFileTable::kLastLine + 8;

// Marks and pauses of the conversion, kept instead of shown. Each rule ends
// with a pause, which hands its marks to whoever listens.
class RecordingProgress : public Progress {
 public:
  void mark(char character) override { marks_ += character; }
  void pause() override {
    if (onPause_) onPause_(marks_);
    marks_.clear();
  }
  int column() const override { return 1; }

  void onPause(std::function<void(const std::string&)> listener) { onPause_ = std::move(listener); }
  const std::string& marks() const { return marks_; }

 private:
  std::string marks_;
  std::function<void(const std::string&)> onPause_;
};

// One rule as droptune-check describes it.
struct RuleRecord {
  int number = 0;
  Line lineNumberText;
  Line matchText;        // as used: upper-cased
  Line replacementText;  // as used: upper-cased
  std::optional<int> slot;
  bool setsSlot = false;  // marked "C" or "c": the slot was stored
};

Line withoutLeadingBlanks(const std::string& tail) {
  const auto first = tail.find_first_not_of(' ');
  return first == std::string::npos ? Line() : tail.substr(first);
}

bool holdsSmallLetters(const Line& line) { return toUpperCp437(line) != line; }

// Whether a line-number text starts like a number (numericValue gives 0 for
// a text that does not, and a sysop rarely means that).
bool looksNumeric(const Line& text) {
  const auto first = text.find_first_not_of(" \t\n");
  if (first == Line::npos) return false;
  const char c = text[first];
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == '&';
}

std::string formatName(TextFormat format) {
  return format == TextFormat::kUnix ? "Unix line ends (LF)" : "DOS line ends (CR LF or CR)";
}

std::string lineRange(int first, int last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

std::string linesWord(int count) {
  return count == 1 ? "1 line" : std::to_string(count) + " lines";
}

class Conversion {
 public:
  Conversion(FileSystem& files, CheckReport& report) : files_(files), report_(report) {}

  int run(const Line& path, const Line& ruleFile) {
    report_.heading("drop file " + CheckReport::quoted(path));
    if (!PathLookup(files_).findPlainFile(path)) return reportMissing(path);
    try {
      try {
        load(path);
      } catch (RunError& failure) {
        failure.setFile(path);  // named as droptune names it
        throw;
      }
      try {
        applyRules(ruleFile);
      } catch (RunError& failure) {
        failure.setFile(ruleFile);
        throw;
      }
    } catch (const RunError& failure) {
      return reportFailure(path, failure);
    } catch (const std::bad_alloc&) {
      return reportFailure(path, RunError(error::kOutOfStringSpace, ErrorPlace::kRunOutOfMemory));
    } catch (const std::length_error&) {
      return reportFailure(path, RunError(error::kOutOfStringSpace, ErrorPlace::kRunOutOfMemory));
    }
    reportChanges();
    report_.result("droptune would rewrite " + CheckReport::quoted(path) +
                   " and exit with status 0");
    return 0;
  }

 private:
  int reportMissing(const Line& path) {
    const std::string message = argumentGiven_
                                    ? "Can't find DOOR.SYS in " + path + "... Terminating.."
                                    : "Can't find DOOR.SYS in this Directory... Terminating..";
    report_.text("not found");
    report_.result("droptune would show " + CheckReport::quoted(message) +
                   " and exit with status 53; nothing is read or written");
    return error::kFileNotFound;
  }

  int reportFailure(const Line& path, const RunError& failure) {
    if (inRules_) {
      describeFailingRule();
      reportOverwritten();
    }
    const std::string number = std::to_string(failure.number());
    report_.result("droptune would stop with error " + number + " at pgm-ctr: " +
                   std::to_string(static_cast<int>(failure.place())) + ", leave " +
                   CheckReport::quoted(path) + " as it is and exit with status " + number);
    report_.text("cause: " + CheckReport::visible(failureCause(failure)));
    return failure.number();
  }

  void load(const Line& path) {
    RecordingProgress progress;
    TextLineReader reader(files_);
    reader.open(path, ErrorPlace::kReaderOpenDropFile);
    found_ = reader.path();
    const DropFileTable::LoadReport loaded = table_.load(reader, progress);
    reader.close();
    anchorLine_ = loaded.anchorLine;
    format_ = loaded.format;
    report_.text(formatName(loaded.format) + ", written back with " +
                 (loaded.format == TextFormat::kUnix ? "LF" : "CR LF"));
    if (loaded.layoutKept) {
      report_.text(
          "anchor: none of lines 23 to 27 holds \"/\"; the layout is kept, line 25 as it stands");
    } else if (loaded.anchorLine == DropFileTable::kAnchorSlot) {
      report_.text("anchor: line 25 holds the first \"/\" of lines 23 to 27; nothing moves");
    } else if (loaded.anchorLine < DropFileTable::kAnchorSlot) {
      report_.text(
          "anchor: line " + std::to_string(loaded.anchorLine) +
          " holds the first \"/\" of lines 23 to 27; it and the lines after it are realigned by " +
          linesWord(DropFileTable::kAnchorSlot - loaded.anchorLine) + " down, to line 25");
    } else {
      report_.text(
          "anchor: line " + std::to_string(loaded.anchorLine) +
          " holds the first \"/\" of lines 23 to 27; it and the lines after it are realigned by " +
          linesWord(loaded.anchorLine - DropFileTable::kAnchorSlot) + " up, to line 25; " +
          lineRange(DropFileTable::kFirstAnchorLine, loaded.anchorLine - 1) + " are dropped");
    }
    readOriginal();
  }

  // The file's own lines, read as droptune reads them; a fault past the
  // lines droptune reads is not its fault, so it only ends the count.
  void readOriginal() {
    TextLineReader reader(files_);
    reader.open(found_);
    try {
      while (!reader.atEnd()) {
        Line line = reader.readLine();
        if (static_cast<int>(original_.size()) < kLinesRead) original_.push_back(std::move(line));
        ++originalCount_;
      }
    } catch (const RunError&) {
      countComplete_ = false;
    }
  }

  void applyRules(const Line& ruleFile) {
    report_.heading("rule file " + CheckReport::quoted(ruleFile));
    inRules_ = true;
    ruleFile_ = ruleFile;
    previous_ = table_;
    RecordingProgress progress;
    progress.onPause([this](const std::string& marks) { onRule(marks); });
    RuleFile(files_, ruleFile).applyTo(table_, progress);
    inRules_ = false;
    openRuleReader();
    int left = 0;
    while (!ruleReader_->atEnd()) {
      ruleReader_->readLine();
      ++left;
    }
    const int first = 3 * rules_ + 1;
    if (rules_ == 0 && left == 0) report_.text("empty: no rules");
    if (rules_ == 0 && left > 0) report_.text(formatName(ruleReader_->format()));
    if (left > 0) {
      report_.text(lineRange(first, first + left - 1) + ": an incomplete last group, ignored");
    }
    reportOverwritten();
  }

  void openRuleReader() {
    if (ruleReader_) return;
    ruleReader_.emplace(files_);
    ruleReader_->open(ruleFile_);
  }

  // The rule that just ended, read from a reader of our own that keeps step
  // with the conversion's, so only one rule is held at a time.
  RuleRecord readRule() {
    openRuleReader();
    RuleRecord rule;
    rule.number = rules_ + 1;
    if (!ruleReader_->atEnd()) rule.lineNumberText = ruleReader_->readLine();
    if (!ruleReader_->atEnd()) rule.matchText = toUpperCp437(ruleReader_->readLine());
    if (!ruleReader_->atEnd()) rule.replacementText = toUpperCp437(ruleReader_->readLine());
    if (rule.number == 1) report_.text(formatName(ruleReader_->format()));
    return rule;
  }

  void onRule(const std::string& marks) {
    RuleRecord rule = readRule();
    describeRule(rule);
    if (!rule.lineNumberText.empty()) {
      rule.slot = toSlotIndex(numericValue(rule.lineNumberText));
      rule.setsSlot = marks.find_first_of("Cc") != std::string::npos;
      report_.text("  " + outcome(rule, marks));
      warnAbout(rule);
    } else {
      report_.text("  no line number: the group changes nothing");
      report_.warning("rule " + std::to_string(rule.number) +
                      ": empty line number; a blank line between rules shifts every later group");
    }
    if (rule.setsSlot) setBy_[*rule.slot].push_back(rule.number);
    ++rules_;
    previous_ = table_;
  }

  void describeRule(const RuleRecord& rule) {
    const int first = 3 * rule.number - 2;
    std::string text = "rule " + std::to_string(rule.number) + " (" + lineRange(first, first + 2) +
                       "): line number " + CheckReport::quoted(rule.lineNumberText);
    if (!rule.lineNumberText.empty()) {
      text += ", match " + CheckReport::quoted(rule.matchText) + ", replacement " +
              CheckReport::quoted(rule.replacementText);
    }
    report_.text(text);
  }

  std::string outcome(const RuleRecord& rule, const std::string& marks) const {
    const std::string slot = "slot " + std::to_string(*rule.slot);
    if (marks == "Cc")
      return slot + ": replaced (\"*\" matches any line; the new text matches too)";
    if (marks == "C") return slot + ": replaced (\"*\" matches any line)";
    if (marks == "c") return slot + ": matched and replaced";
    return slot + ": no match; the line holds " + CheckReport::quoted(previous_.line(*rule.slot));
  }

  void warnAbout(const RuleRecord& rule) {
    const std::string name = "rule " + std::to_string(rule.number) + ": ";
    const int slot = *rule.slot;
    if (!looksNumeric(rule.lineNumberText)) {
      report_.warning(name + "line number " + CheckReport::quoted(rule.lineNumberText) +
                      " is not a number and reads as 0; often a blank line shifted the groups");
    }
    if (slot == 0) {
      report_.warning(name + "slot 0 is no line of the drop file and is never written");
      return;
    }
    const bool upperCased = slot > DropFileTable::kAnchorSlot;
    const Line& line = previous_.line(slot);
    if (!rule.setsSlot && !upperCased && rule.matchText != RuleFile::kWildcard &&
        holdsSmallLetters(line)) {
      report_.warning(name + "line " + std::to_string(slot) +
                      " keeps its small letters and a match text is read in capitals, so the "
                      "rule can never match it");
    }
  }

  void reportOverwritten() {
    for (int slot = 0; slot < DropFileTable::kSlots; ++slot) {
      const std::vector<int>& rules = setBy_[slot];
      for (std::size_t i = 0; i + 1 < rules.size(); ++i) {
        report_.warning("rule " + std::to_string(rules[i]) + ": its line " + std::to_string(slot) +
                        " is set again by rule " + std::to_string(rules[i + 1]));
      }
    }
  }

  void describeFailingRule() {
    try {
      RuleRecord rule = readRule();
      describeRule(rule);
      if (!rule.lineNumberText.empty()) {
        report_.text("  slot " + std::to_string(toSlotIndex(numericValue(rule.lineNumberText))) +
                     ": not a line of the drop file; droptune stops here");
      }
    } catch (const RunError& failure) {
      if (failure.number() == error::kOverflow) {
        report_.text("  the line number does not fit in 16 bits; droptune stops here");
      }
    }
  }

  // A slot's line as the writer puts it into the file: in a Unix file an LF
  // (which a DOS rule file can carry into a text) is written as a blank.
  Line written(Line line) const {
    if (format_ == TextFormat::kUnix) std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
  }

  // The file's line `k`, when it has one.
  std::optional<Line> originalLine(int k) const {
    if (k < 1 || k > static_cast<int>(original_.size())) return std::nullopt;
    return original_[k - 1];
  }

  std::vector<std::string> reasons(int k) const {
    std::vector<std::string> why;
    if (k == kEmptyLine) why.push_back("line 23 is always written empty");
    if (k == kCountLine) why.push_back("line 24 is always written as \"0\"");
    int source = k;
    if (k >= DropFileTable::kAnchorSlot) source = k - DropFileTable::kAnchorSlot + anchorLine_;
    if (source != k && k != kEmptyLine && k != kCountLine) {
      why.push_back("realigned from line " + std::to_string(source));
    }
    const std::optional<Line> from = originalLine(source);
    if (k > DropFileTable::kAnchorSlot && from && holdsSmallLetters(*from)) {
      why.push_back("upper-cased");
    }
    if (k != kEmptyLine && k != kCountLine && !from) {
      why.push_back("the file has no line " + std::to_string(source));
    }
    for (const int rule : setBy_[k]) why.push_back("rule " + std::to_string(rule));
    return why;
  }

  void reportChanges() {
    report_.heading("changes");
    int changed = 0;
    for (int k = 1; k <= DropFileTable::kLastLine; ++k) {
      const std::optional<Line> before = originalLine(k);
      const Line after = written(table_.line(k));
      if (before && *before == after) continue;
      ++changed;
      std::string text = "line " + std::to_string(k) + ": " +
                         (before ? CheckReport::quoted(*before) : std::string("(none)")) + " -> " +
                         CheckReport::quoted(after);
      const std::vector<std::string> why = reasons(k);
      for (std::size_t i = 0; i < why.size(); ++i) text += (i == 0 ? " (" : "; ") + why[i];
      if (!why.empty()) text += ")";
      report_.text(text);
    }
    if (originalCount_ > DropFileTable::kLastLine) {
      report_.text(lineRange(DropFileTable::kLastLine + 1, originalCount_) +
                   (countComplete_ ? "" : " and more") + ": not written (52 lines are written)");
      ++changed;
    }
    if (changed == 0) report_.text("none: the file would be written back as it is");
  }

  FileSystem& files_;
  CheckReport& report_;
  bool argumentGiven_ = true;
  bool inRules_ = false;
  Line found_;
  Line ruleFile_;
  DropFileTable table_;
  DropFileTable previous_;
  int anchorLine_ = DropFileTable::kAnchorSlot;
  TextFormat format_ = TextFormat::kDos;
  std::vector<Line> original_;
  int originalCount_ = 0;
  bool countComplete_ = true;
  std::optional<TextLineReader> ruleReader_;
  int rules_ = 0;  // complete rules so far
  std::vector<int> setBy_[DropFileTable::kSlots];

 public:
  void setArgumentGiven(bool given) { argumentGiven_ = given; }
};

}  // namespace

CheckCommand::CheckCommand(FileSystem& files) : files_(files) {}

int CheckCommand::run(const CheckInvocation& invocation, CheckReport& report) {
  const Line argument = withoutLeadingBlanks(invocation.path);
  const Line path = argument.empty() ? Line(kDefaultDropFile) : argument;
  const Line ruleFile = invocation.rules.empty() ? Line(RuleFile::kFileName) : invocation.rules;
  Conversion conversion(files_, report);
  conversion.setArgumentGiven(!argument.empty());
  return conversion.run(path, ruleFile);
}

}  // namespace droptune
