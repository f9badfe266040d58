#include "conversion/RuleFile.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/AsciiCase.h"
#include "base/RunError.h"
#include "base/TextCase.h"
#include "console/Progress.h"
#include "conversion/DropFileTable.h"
#include "conversion/NumericValue.h"
#include "conversion/RuleObserver.h"
#include "textfile/TextLineReader.h"

namespace droptune {
namespace {

// One rule, read and applied before the next is read, so memory stays the
// same however long the file is.
struct Rule {
  Line lineNumberText;
  Line matchText;
  Line replacementText;
  int linesRead = 0;
  // What it did, for an observer.
  bool hasSlot = false;
  int slot = 0;
  bool wildcard = false;
  bool matched = false;
  Line before;  // kept only for an observer
};

// Whether the rule's line is one the table keeps, so that its texts are used
// as typed. A line number that is no line keeps nothing; applying the rule
// raises its error.
bool onKeptLine(const Rule& rule, const DropFileTable& table) {
  if (table.kept().empty() || rule.lineNumberText.empty()) return false;
  try {
    return table.keeps(toSlotIndex(numericValue(rule.lineNumberText)));
  } catch (const RunError&) {
    return false;
  }
}

// Fills `rule` from the next three lines; false when fewer than three are left.
bool readRule(TextLineReader& reader, Rule& rule, const DropFileTable& table) {
  rule.linesRead = 0;
  if (reader.atEnd()) return false;
  reader.readLine(rule.lineNumberText);
  rule.linesRead = 1;
  const bool asTyped = onKeptLine(rule, table);
  if (reader.atEnd()) return false;
  reader.readLine(rule.matchText);
  if (!asTyped) upperCaseText(rule.matchText);
  rule.linesRead = 2;
  if (reader.atEnd()) return false;
  reader.readLine(rule.replacementText);
  if (!asTyped) upperCaseText(rule.replacementText);
  rule.linesRead = 3;
  return true;
}

void applyRule(Rule& rule, DropFileTable& table, Progress& progress, bool observed) {
  rule.hasSlot = rule.wildcard = rule.matched = false;
  if (rule.lineNumberText.empty()) {
    progress.mark(Progress::kBlock);
    return;
  }
  const int index = toSlotIndex(numericValue(rule.lineNumberText));
  rule.slot = index;
  rule.hasSlot = true;
  // Copied only within the table's range: outside it the rule's own step
  // raises, at its own place.
  if (observed && index >= 0 && index < DropFileTable::kSlots) rule.before = table.line(index);
  if (rule.matchText == RuleFile::kWildcard) {
    table.setLine(index, rule.replacementText);
    progress.mark('C');
    rule.wildcard = true;
  }
  // Also after a wildcard: a replacement of "*" matches itself and shows "c".
  if (table.line(index) == rule.matchText) {
    table.setLine(index, rule.replacementText);
    progress.mark('c');
    rule.matched = true;
  }
}

// The usual rule, read in place: the match and replacement texts are views of
// the reader's block, upper-cased only where the outcome needs them. The
// table, the marks and the errors are those of the full reading
// (readRule and applyRule), which any other rule goes through.
class InPlaceReading {
 public:
  InPlaceReading(TextLineReader& reader, DropFileTable& table, Progress& progress)
      : reader_(reader), table_(table), progress_(progress), keepsNone_(table.kept().empty()) {}

  // One rule into `rule` (its line-number text where a failure must name it,
  // the rest where the full reading takes over); false when fewer than three
  // lines were left.
  bool applyNext(Rule& rule) {
    // A view of the reader's buffer while the rule's lines lie there, else
    // of the rule's own copy, made before anything is read that may move it.
    std::string_view number;
    if (!reader_.takeLineInBlock(number)) {
      rule.lineNumberText.clear();  // a failure names this rule's text only
      if (reader_.atEnd()) return false;
      reader_.readLine(rule.lineNumberText);
      number = rule.lineNumberText;
    }
    try {
      return applyAfterNumber(rule, number);
    } catch (const RunError&) {
      keepNumber(rule, number);
      throw;
    }
  }

 private:
  bool applyAfterNumber(Rule& rule, std::string_view& number) {
    if (number.empty()) return skipTwoLines(rule, number);
    int index = shortIndex(number);
    if (index < 0) {
      keepNumber(rule, number);
      const double value = numericValue(number);
      // A whole number in the table's range: no rounding to do, nothing to
      // raise. Any other goes the full way, which rounds or raises.
      if (!(value >= 0 && value < DropFileTable::kSlots) || value != static_cast<int>(value)) {
        return applyInFull(rule);
      }
      index = static_cast<int>(value);
    }
    const bool asTyped = !keepsNone_ && table_.keeps(index);
    std::string_view match;
    if (!nextLine(rule, number, match)) return false;
    // Only "*" upper-cases to "*".
    const bool wildcard = match == RuleFile::kWildcard;
    const bool matched = !wildcard && (asTyped ? table_.line(index) == match
                                               : sameUpperCased(table_.line(index), match));
    std::string_view replacement;
    if (!nextLine(rule, number, replacement)) return false;
    if (!wildcard && !matched) return true;
    // Not assign(): that one allows for overlapping bytes and costs several
    // times more.
    upper_.clear();
    upper_.append(replacement.data(), replacement.size());
    if (!asTyped && !upperCaseAscii(upper_.data(), upper_.size())) upperCaseText(upper_);
    table_.setLine(index, upper_);
    progress_.mark(wildcard ? 'C' : 'c');
    // After a wildcard the slot holds the replacement, which matches "*"
    // only when it is "*" itself.
    if (wildcard && upper_ == RuleFile::kWildcard) progress_.mark('c');
    return true;
  }

  // The rule's next line into `line`; false at the end of the file.
  [[gnu::always_inline]] bool nextLine(Rule& rule, std::string_view& number,
                                       std::string_view& line) {
    // Kept local while the line is taken, so that it stays in registers.
    std::string_view taken;
    if (!reader_.takeLineInBlock(taken)) {
      taken = nextLineRead(rule, number);
      if (taken.data() == nullptr) return false;
    }
    line = taken;
    return true;
  }

  // The rule's next line read from the file; no text (a null view) at the
  // end of it.
  [[gnu::noinline]] std::string_view nextLineRead(Rule& rule, std::string_view& number) {
    keepNumberForRead(rule, number);
    if (reader_.atEnd()) return {};
    return reader_.readLineView(spare_);
  }

  // The same before a read: a short text goes to numberCopy_, without the
  // string's bookkeeping, until a failure must name it.
  void keepNumberForRead(Rule& rule, std::string_view& number) {
    if (number.data() == rule.lineNumberText.data() || number.data() == numberCopy_.data()) return;
    if (number.size() > numberCopy_.size()) {
      keepNumber(rule, number);
      return;
    }
    for (std::size_t i = 0; i < number.size(); ++i) numberCopy_[i] = number[i];
    number = std::string_view(numberCopy_.data(), number.size());
  }

  // The line-number text copied out of the reader's buffer into the rule,
  // once.
  static void keepNumber(Rule& rule, std::string_view& number) {
    if (number.data() == rule.lineNumberText.data()) return;
    rule.lineNumberText.assign(number.data(), number.size());
    number = rule.lineNumberText;
  }

  bool skipTwoLines(Rule& rule, std::string_view& number) {
    for (int line = 2; line <= 3; ++line) {
      std::string_view unused;
      if (!nextLine(rule, number, unused)) return false;
    }
    progress_.mark(Progress::kBlock);
    return true;
  }

  // The slot of a line number of one or two digits within the table, read
  // where it lies; -1 for any other text, which numericValue reads.
  static int shortIndex(std::string_view text) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.size() == 1 && digit(text[0])) return text[0] - '0';
    if (text.size() != 2 || !digit(text[0]) || !digit(text[1])) return -1;
    const int index = (text[0] - '0') * 10 + (text[1] - '0');
    return index < DropFileTable::kSlots ? index : -1;
  }

  // Whether `text` equals `match` upper-cased. Texts of different lengths
  // never do, as upper-casing keeps the length; ASCII is compared eight
  // bytes at a time, then byte by byte; any other text is upper-cased as the
  // full reading does.
  bool sameUpperCased(const Line& text, std::string_view match) {
    if (text.size() != match.size()) return false;
    std::size_t i = 0;
    for (; i + 8 <= match.size(); i += 8) {
      std::uint64_t word;
      std::uint64_t stored;
      std::memcpy(&word, match.data() + i, 8);
      std::memcpy(&stored, text.data() + i, 8);
      if ((word & kHighBitsOfWord) != 0) return sameAfterUpperCasing(text, match);
      if (upperCasedAsciiWord(word) != stored) return false;
    }
    for (; i < match.size(); ++i) {
      const auto byte = static_cast<unsigned char>(match[i]);
      if (byte >= 0x80) return sameAfterUpperCasing(text, match);
      const char upper = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 0x20) : match[i];
      if (upper != text[i]) return false;
    }
    return true;
  }

  bool sameAfterUpperCasing(const Line& text, std::string_view match) {
    upper_.assign(match);
    upperCaseText(upper_);
    return upper_ == text;
  }

  bool applyInFull(Rule& rule) {
    const bool asTyped = onKeptLine(rule, table_);
    if (reader_.atEnd()) return false;
    reader_.readLine(rule.matchText);
    if (!asTyped) upperCaseText(rule.matchText);
    if (reader_.atEnd()) return false;
    reader_.readLine(rule.replacementText);
    if (!asTyped) upperCaseText(rule.replacementText);
    applyRule(rule, table_, progress_, false);
    return true;
  }

  TextLineReader& reader_;
  DropFileTable& table_;
  Progress& progress_;
  Line spare_;  // a line that does not lie whole in the block
  Line upper_;
  std::array<char, 16> numberCopy_{};
  // The usual table keeps no line as typed: no look for the slot is needed.
  const bool keepsNone_;
};

RuleOutcome outcomeOf(const Rule& rule, int number, TextFormat format, const DropFileTable& table) {
  static const Line kNone;
  const bool inTable = rule.hasSlot && rule.slot >= 0 && rule.slot < DropFileTable::kSlots;
  return RuleOutcome{number,
                     3 * number - 2,
                     rule.linesRead,
                     format,
                     rule.lineNumberText,
                     rule.linesRead >= 2 ? rule.matchText : kNone,
                     rule.linesRead >= 3 ? rule.replacementText : kNone,
                     rule.hasSlot,
                     rule.slot,
                     rule.wildcard,
                     rule.matched,
                     inTable ? rule.before : kNone,
                     inTable ? table.line(rule.slot) : kNone};
}

}  // namespace

RuleFile::RuleFile(FileSystem& files, Line name) : files_(files), name_(std::move(name)) {}

RuleFile::Applied RuleFile::applyTo(DropFileTable& table, Progress& progress,
                                    RuleObserver* observer) {
  if (observer != nullptr) return applyToInFull(table, progress, observer);
  TextLineReader reader(files_);
  reader.open(name_);
  Applied applied;
  InPlaceReading reading(reader, table, progress);
  Rule rule;
  for (;;) {
    try {
      if (!reading.applyNext(rule)) break;
    } catch (RunError& failure) {
      reader.requireUnchanged();  // a mix of two versions fails for that
      failure.setRule(applied.rules + 1, rule.lineNumberText);
      throw;
    }
    ++applied.rules;
    progress.pause();
  }
  reader.requireUnchanged();
  applied.format = reader.format();
  reader.close();
  return applied;
}

RuleFile::Applied RuleFile::applyToInFull(DropFileTable& table, Progress& progress,
                                          RuleObserver* observer) {
  TextLineReader reader(files_);
  reader.open(name_);
  Applied applied;
  Rule rule;  // its strings kept from rule to rule
  for (;;) {
    rule.lineNumberText.clear();  // a failure names this rule's text only
    rule.hasSlot = false;
    try {
      if (!readRule(reader, rule, table)) break;
      applyRule(rule, table, progress, observer != nullptr);
    } catch (RunError& failure) {
      reader.requireUnchanged();  // a mix of two versions fails for that
      failure.setRule(applied.rules + 1, rule.lineNumberText);
      if (observer != nullptr) {
        observer->ruleStopped(outcomeOf(rule, applied.rules + 1, reader.format(), table));
      }
      throw;
    }
    ++applied.rules;
    if (observer != nullptr) {
      observer->ruleApplied(outcomeOf(rule, applied.rules, reader.format(), table));
    }
    progress.pause();
  }
  reader.requireUnchanged();
  applied.format = reader.format();
  reader.close();
  if (observer != nullptr) {
    if (rule.linesRead > 0) {
      observer->incompleteGroup(outcomeOf(rule, applied.rules + 1, applied.format, table));
    }
    observer->rulesEnded(applied.format, applied.rules);
  }
  return applied;
}

}  // namespace droptune
