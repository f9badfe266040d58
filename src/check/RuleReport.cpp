#include "check/RuleReport.h"

#include "base/TextCase.h"
#include "check/CheckReport.h"
#include "conversion/RuleFile.h"

namespace droptune {
namespace {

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

void RuleReport::ruleApplied(const RuleOutcome& outcome) {
  if (outcome.number == 1) report_.text(formatName(outcome.format));
  describe(outcome);
  if (!outcome.hasSlot) {
    report_.text("  no line number: the group changes nothing");
    report_.warning(ruleName(outcome.number) +
                    "empty line number; a blank line between rules shifts every later group");
  } else {
    report_.text("  " + result(outcome));
    warnAbout(outcome);
    if (outcome.wildcard || outcome.matched) setBy_[outcome.slot].push_back(outcome.number);
  }
}

void RuleReport::incompleteGroup(const RuleOutcome& outcome) {
  leftOver_ = outcome.linesRead;
  leftOverFirst_ = outcome.firstLine;
  if (outcome.number == 1) report_.text(formatName(outcome.format));
  report_.text(CheckReport::lineRange(leftOverFirst_, leftOverFirst_ + leftOver_ - 1) +
               ": an incomplete last group, ignored");
}

void RuleReport::rulesEnded(TextFormat, int rules) {
  if (rules == 0 && leftOver_ == 0) report_.text("empty: no rules");
  reportOverwritten();
}

// A group the run stopped in while reading it is not described: its lines
// are not all known.
void RuleReport::ruleStopped(const RuleOutcome& outcome) {
  if (outcome.linesRead == 3) {
    if (outcome.number == 1) report_.text(formatName(outcome.format));
    describe(outcome);
    if (outcome.hasSlot) {
      report_.text("  slot " + std::to_string(outcome.slot) +
                   ": not a line of the drop file; droptune stops here");
    } else if (!outcome.lineNumberText.empty()) {
      report_.text("  the line number does not fit in 16 bits; droptune stops here");
    }
  }
  reportOverwritten();
}

void RuleReport::describe(const RuleOutcome& outcome) {
  std::string text = "rule " + std::to_string(outcome.number) + " (" +
                     CheckReport::lineRange(outcome.firstLine, outcome.firstLine + 2) +
                     "): line number " + CheckReport::quoted(outcome.lineNumberText);
  if (!outcome.lineNumberText.empty()) {
    text += ", match " + CheckReport::quoted(outcome.matchText) + ", replacement " +
            CheckReport::quoted(outcome.replacementText);
  }
  report_.text(text);
}

std::string RuleReport::result(const RuleOutcome& outcome) const {
  const std::string slot = "slot " + std::to_string(outcome.slot);
  if (outcome.wildcard && outcome.matched) {
    return slot + ": replaced (\"*\" matches any line; the new text matches too)";
  }
  if (outcome.wildcard) return slot + ": replaced (\"*\" matches any line)";
  if (outcome.matched) return slot + ": matched and replaced";
  return slot + ": no match; the line holds " + CheckReport::quoted(outcome.before);
}

void RuleReport::warnAbout(const RuleOutcome& outcome) {
  const std::string name = ruleName(outcome.number);
  if (!looksNumeric(outcome.lineNumberText)) {
    report_.warning(name + "line number " + CheckReport::quoted(outcome.lineNumberText) +
                    " is not a number and reads as 0; often a blank line shifted the groups");
  }
  if (outcome.slot == 0) {
    report_.warning(name + "slot 0 is no line of the drop file and is never written");
    return;
  }
  // Lines up to 25 keep the case they were read in; match texts are capitals.
  const Line& line = outcome.before;
  if (!outcome.wildcard && !outcome.matched && outcome.slot <= DropFileTable::kAnchorSlot &&
      outcome.matchText != RuleFile::kWildcard && toUpperText(line) != line) {
    report_.warning(name + "line " + std::to_string(outcome.slot) +
                    " keeps its small letters and a match text is read in capitals, so the "
                    "rule can never match it");
  }
}

void RuleReport::reportOverwritten() {
  for (int slot = 0; slot < DropFileTable::kSlots; ++slot) {
    const std::vector<int>& rules = setBy_[slot];
    for (std::size_t i = 0; i + 1 < rules.size(); ++i) {
      report_.warning(ruleName(rules[i]) + "its line " + std::to_string(slot) +
                      " is set again by rule " + std::to_string(rules[i + 1]));
    }
  }
}

}  // namespace droptune
