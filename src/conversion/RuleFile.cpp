#include "conversion/RuleFile.h"

#include <utility>

#include "base/Cp437.h"
#include "base/RunError.h"
#include "console/Progress.h"
#include "conversion/DropFileTable.h"
#include "conversion/NumericValue.h"
#include "textfile/TextLineReader.h"

namespace droptune {
namespace {

// One rule, read and applied before the next is read, so memory stays the
// same however long the file is.
struct Rule {
  Line lineNumberText;
  Line matchText;
  Line replacementText;
};

// Fills `rule` from the next three lines; false when fewer than three are left.
bool readRule(TextLineReader& reader, Rule& rule) {
  if (reader.atEnd()) return false;
  reader.readLine(rule.lineNumberText);
  if (reader.atEnd()) return false;
  reader.readLine(rule.matchText);
  upperCaseCp437(rule.matchText);
  if (reader.atEnd()) return false;
  reader.readLine(rule.replacementText);
  upperCaseCp437(rule.replacementText);
  return true;
}

void applyRule(const Rule& rule, DropFileTable& table, Progress& progress) {
  if (rule.lineNumberText.empty()) {
    progress.mark(Progress::kBlock);
    return;
  }
  const int index = toSlotIndex(numericValue(rule.lineNumberText));
  if (rule.matchText == RuleFile::kWildcard) {
    table.setLine(index, rule.replacementText);
    progress.mark('C');
  }
  // Also after a wildcard: a replacement of "*" matches itself and shows "c".
  if (table.line(index) == rule.matchText) {
    table.setLine(index, rule.replacementText);
    progress.mark('c');
  }
}

}  // namespace

RuleFile::RuleFile(FileSystem& files, Line name) : files_(files), name_(std::move(name)) {}

RuleFile::Applied RuleFile::applyTo(DropFileTable& table, Progress& progress) {
  TextLineReader reader(files_);
  reader.open(name_);
  Applied applied;
  Rule rule;  // its strings kept from rule to rule
  for (;;) {
    rule.lineNumberText.clear();  // a failure names this rule's text only
    try {
      if (!readRule(reader, rule)) break;
      applyRule(rule, table, progress);
    } catch (RunError& failure) {
      failure.setRule(applied.rules + 1, rule.lineNumberText);
      throw;
    }
    ++applied.rules;
    progress.pause();
  }
  applied.format = reader.format();
  reader.close();
  return applied;
}

}  // namespace droptune
