#include "check/RuleTrace.h"

#include <functional>
#include <utility>

#include "base/Cp437.h"
#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "check/CheckReport.h"
#include "console/Progress.h"
#include "conversion/NumericValue.h"
#include "conversion/RuleFile.h"

namespace droptune {
namespace {

// Marks and pauses of the conversion, kept instead of shown; each pause
// hands the marks since the last one to the listener.
class RecordingProgress : public Progress {
 public:
  explicit RecordingProgress(std::function<void(const std::string&)> onPause)
      : onPause_(std::move(onPause)) {}

  void mark(char character) override { marks_ += character; }
  void pause() override {
    onPause_(marks_);
    marks_.clear();
  }
  int column() const override { return 1; }

 private:
  std::string marks_;
  std::function<void(const std::string&)> onPause_;
};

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

std::string ruleName(int number) { return "rule " + std::to_string(number) + ": "; }

}  // namespace

RuleTrace::RuleTrace(FileSystem& files, CheckReport& report, Line ruleFile)
    : files_(files), report_(report), ruleFile_(std::move(ruleFile)) {}

void RuleTrace::apply(DropFileTable& table) {
  table_ = &table;
  previous_ = table;
  RecordingProgress progress([this](const std::string& marks) { onRule(marks); });
  RuleFile(files_, ruleFile_).applyTo(table, progress);
  reportIncompleteGroup();
  reportOverwritten();
}

void RuleTrace::reportFailure() {
  try {
    const Rule rule = readRule();
    describe(rule);
    flushLineFeedWarnings();
    if (!rule.lineNumberText.empty()) {
      report_.text("  slot " + std::to_string(toSlotIndex(numericValue(rule.lineNumberText))) +
                   ": not a line of the drop file; droptune stops here");
    }
  } catch (const RunError& failure) {
    if (failure.number() == error::kOverflow) {
      report_.text("  the line number does not fit in 16 bits; droptune stops here");
    }
  }
  reportOverwritten();
}

void RuleTrace::openReader() {
  if (reader_) return;
  reader_.emplace(files_);
  reader_->open(ruleFile_);
}

RuleTrace::Rule RuleTrace::readRule() {
  openReader();
  Rule rule;
  rule.number = rules_ + 1;
  const int first = 3 * rule.number - 2;
  if (!reader_->atEnd()) rule.lineNumberText = readLine(first);
  if (!reader_->atEnd()) rule.matchText = toUpperCp437(readLine(first + 1));
  if (!reader_->atEnd()) rule.replacementText = toUpperCp437(readLine(first + 2));
  if (rule.number == 1) report_.text(formatName(reader_->format()));
  return rule;
}

// A rule file written with LF ends and given one CR (a line added by another
// editor, say) is read as DOS: its LFs end no line and the rules vanish.
Line RuleTrace::readLine(int number) {
  Line line = reader_->readLine();
  if (reader_->format() == TextFormat::kDos && line.find('\n') != Line::npos) {
    lineFeeds_.push_back(number);
  }
  return line;
}

void RuleTrace::flushLineFeedWarnings() {
  for (const int number : lineFeeds_) {
    report_.warning("line " + std::to_string(number) +
                    " holds LF bytes: a lone LF ends no line in a file that holds a CR; "
                    "save the file with one kind of line end");
  }
  lineFeeds_.clear();
}

void RuleTrace::onRule(const std::string& marks) {
  Rule rule = readRule();
  describe(rule);
  if (rule.lineNumberText.empty()) {
    report_.text("  no line number: the group changes nothing");
    report_.warning(ruleName(rule.number) +
                    "empty line number; a blank line between rules shifts every later group");
  } else {
    rule.slot = toSlotIndex(numericValue(rule.lineNumberText));
    rule.setsSlot = marks.find_first_of("Cc") != std::string::npos;
    report_.text("  " + outcome(rule, marks));
    warnAbout(rule);
    if (rule.setsSlot) setBy_[rule.slot].push_back(rule.number);
  }
  flushLineFeedWarnings();
  ++rules_;
  previous_ = *table_;
}

void RuleTrace::describe(const Rule& rule) {
  const int first = 3 * rule.number - 2;
  std::string text = "rule " + std::to_string(rule.number) + " (" +
                     CheckReport::lineRange(first, first + 2) + "): line number " +
                     CheckReport::quoted(rule.lineNumberText);
  if (!rule.lineNumberText.empty()) {
    text += ", match " + CheckReport::quoted(rule.matchText) + ", replacement " +
            CheckReport::quoted(rule.replacementText);
  }
  report_.text(text);
}

std::string RuleTrace::outcome(const Rule& rule, const std::string& marks) const {
  const std::string slot = "slot " + std::to_string(rule.slot);
  if (marks == "Cc") return slot + ": replaced (\"*\" matches any line; the new text matches too)";
  if (marks == "C") return slot + ": replaced (\"*\" matches any line)";
  if (marks == "c") return slot + ": matched and replaced";
  return slot + ": no match; the line holds " + CheckReport::quoted(previous_.line(rule.slot));
}

void RuleTrace::warnAbout(const Rule& rule) {
  const std::string name = ruleName(rule.number);
  if (!looksNumeric(rule.lineNumberText)) {
    report_.warning(name + "line number " + CheckReport::quoted(rule.lineNumberText) +
                    " is not a number and reads as 0; often a blank line shifted the groups");
  }
  if (rule.slot == 0) {
    report_.warning(name + "slot 0 is no line of the drop file and is never written");
    return;
  }
  // Lines up to 25 keep the case they were read in; match texts are capitals.
  const Line& line = previous_.line(rule.slot);
  if (!rule.setsSlot && rule.slot <= DropFileTable::kAnchorSlot &&
      rule.matchText != RuleFile::kWildcard && toUpperCp437(line) != line) {
    report_.warning(name + "line " + std::to_string(rule.slot) +
                    " keeps its small letters and a match text is read in capitals, so the "
                    "rule can never match it");
  }
}

void RuleTrace::reportIncompleteGroup() {
  openReader();
  int left = 0;
  while (!reader_->atEnd()) {
    readLine(3 * rules_ + 1 + left);
    ++left;
  }
  if (rules_ == 0 && left == 0) report_.text("empty: no rules");
  if (rules_ == 0 && left > 0) report_.text(formatName(reader_->format()));
  if (left > 0) {
    const int first = 3 * rules_ + 1;
    report_.text(CheckReport::lineRange(first, first + left - 1) +
                 ": an incomplete last group, ignored");
  }
  flushLineFeedWarnings();
}

void RuleTrace::reportOverwritten() {
  for (int slot = 0; slot < DropFileTable::kSlots; ++slot) {
    const std::vector<int>& rules = setBy_[slot];
    for (std::size_t i = 0; i + 1 < rules.size(); ++i) {
      report_.warning(ruleName(rules[i]) + "its line " + std::to_string(slot) +
                      " is set again by rule " + std::to_string(rules[i + 1]));
    }
  }
}

}  // namespace droptune
