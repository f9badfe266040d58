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

constexpr char kSavePlainly[] =
    "save it as plain text (\"ANSI\" in Notepad, or UTF-8 without a byte-order mark)";

bool startsWith(const Line& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsInBlank(const Line& text) {
  return !text.empty() && (text.back() == ' ' || text.back() == '\t');
}

}  // namespace

void RuleReport::ruleApplied(const RuleOutcome& outcome) {
  if (outcome.number == 1) report_.text(formatName(outcome.format));
  noteEncoding(outcome);
  describe(outcome);
  // In a UTF-16 file every rule is garbled the same way: one warning says why.
  const bool warn = encoding_ != Encoding::kUtf16;
  if (!outcome.hasSlot) {
    report_.text("  no line number: the group changes nothing");
    if (warn) {
      report_.warning(ruleName(outcome.number) +
                      "empty line number; a blank line between rules shifts every later group");
    }
  } else {
    report_.text("  " + result(outcome));
    if (warn) warnAbout(outcome);
    if (outcome.wildcard || outcome.matched) setBy_[outcome.slot].push_back(outcome.number);
  }
  if (warn) warnOfTrailingBlanks(outcome);
}

// Left-over lines that are all empty are a blank line at the end of the
// file; anything else is a rule that lost a line.
void RuleReport::incompleteGroup(const RuleOutcome& outcome) {
  leftOver_ = outcome.linesRead;
  leftOverFirst_ = outcome.firstLine;
  if (outcome.number == 1) report_.text(formatName(outcome.format));
  noteEncoding(outcome);
  const int last = leftOverFirst_ + leftOver_ - 1;
  report_.text(CheckReport::lineRange(leftOverFirst_, last) +
               ": an incomplete last group, ignored");
  const bool empty = outcome.lineNumberText.empty() && (leftOver_ < 2 || outcome.matchText.empty());
  if (encoding_ == Encoding::kUtf16) return;
  if (!empty) {
    const std::string missing =
        leftOver_ == 1 ? CheckReport::lineRange(last + 1, last + 2) +
                             ", its match text and replacement, are missing"
                       : "line " + std::to_string(last + 1) + ", its replacement, is missing";
    report_.warning(ruleName(outcome.number) + "dropped: " + missing +
                    "; droptune ignores a last rule of fewer than three lines");
  }
}

// Notepad's "UTF-8 with BOM" and "Unicode" (UTF-16) show nothing wrong in
// Notepad, yet droptune, which reads bytes, sees no rule as it was written.
void RuleReport::noteEncoding(const RuleOutcome& outcome) {
  if (outcome.firstLine != 1) return;
  const Line& first = outcome.lineNumberText;
  const bool nul = first.find('\0') != Line::npos ||
                   (outcome.linesRead > 1 && outcome.matchText.find('\0') != Line::npos);
  if (startsWith(first, "\xEF\xBB\xBF")) {
    encoding_ = Encoding::kUtf8Mark;
    report_.warning(
        "the rule file starts with a UTF-8 byte-order mark (bytes EF BB BF): droptune reads it "
        "as part of rule 1's line number, so rule 1 changes no line it names; " +
        std::string(kSavePlainly));
  } else if (startsWith(first, "\xFF\xFE") || startsWith(first, "\xFE\xFF") || nul) {
    encoding_ = Encoding::kUtf16;
    const std::string sign = nul && !startsWith(first, "\xFF\xFE") && !startsWith(first, "\xFE\xFF")
                                 ? "it holds NUL bytes between its characters"
                                 : "it starts with a UTF-16 byte-order mark";
    report_.warning("the rule file is UTF-16 (" + sign +
                    "), which Notepad calls \"Unicode\": droptune reads single bytes, so no "
                    "rule in it works as written; " +
                    kSavePlainly);
  }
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
    noteEncoding(outcome);
    describe(outcome);
    if (outcome.hasSlot) {
      report_.text("  line " + std::to_string(outcome.slot) +
                   ": not a line of the drop file (0 to 52 are allowed); droptune stops here");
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
  const std::string slot = "line " + std::to_string(outcome.slot);
  if (outcome.wildcard && outcome.matched) {
    return slot + ": replaced (\"*\" matches any line; the new text matches too)";
  }
  if (outcome.wildcard) return slot + ": replaced (\"*\" matches any line)";
  if (outcome.matched) return slot + ": matched and replaced";
  return slot + ": no match; the line holds " + CheckReport::quoted(outcome.before);
}

void RuleReport::warnAbout(const RuleOutcome& outcome) {
  const std::string name = ruleName(outcome.number);
  // The mark's own warning says why rule 1 reads as line 0.
  if (outcome.firstLine == 1 && encoding_ == Encoding::kUtf8Mark) return;
  if (!looksNumeric(outcome.lineNumberText)) {
    report_.warning(name + "line number " + CheckReport::quoted(outcome.lineNumberText) +
                    " is not a number and reads as 0; often a blank line shifted the groups");
  }
  if (outcome.slot == 0) {
    report_.warning(name + "line 0 is no line of the drop file and is never written");
    return;
  }
  // Lines up to 25 keep the case they were read in; match texts are capitals,
  // except on a kept line.
  const Line& line = outcome.before;
  if (!outcome.wildcard && !outcome.matched && outcome.slot <= DropFileTable::kAnchorSlot &&
      !kept_.contains(outcome.slot) && outcome.matchText != RuleFile::kWildcard &&
      toUpperText(line) != line) {
    report_.warning(name + "line " + std::to_string(outcome.slot) +
                    " keeps its small letters and a match text is read in capitals, so the "
                    "rule can never match it");
  }
}

// A blank at the end of a text is invisible in an editor, and droptune keeps it.
void RuleReport::warnOfTrailingBlanks(const RuleOutcome& outcome) {
  const std::string name = ruleName(outcome.number);
  if (endsInBlank(outcome.replacementText)) {
    report_.warning(name + "the replacement " + CheckReport::quoted(outcome.replacementText) +
                    " ends in a blank, which droptune writes into the line as it stands");
  }
  if (endsInBlank(outcome.matchText) && outcome.matchText != RuleFile::kWildcard) {
    report_.warning(name + "the match text " + CheckReport::quoted(outcome.matchText) +
                    " ends in a blank, so it only matches a line that ends in one too");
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
