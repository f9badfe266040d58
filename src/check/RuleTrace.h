#pragma once
// The rules of a check, followed as the conversion applies them: each rule
// ends with a pause, so the marks between two pauses are that rule's outcome,
// and a reader of its own keeps step with the rule file to name the rule.
// Only one rule is held at a time, however long the file is.
#include <optional>
#include <string>
#include <vector>

#include "base/Line.h"
#include "conversion/DropFileTable.h"
#include "textfile/TextLineReader.h"

namespace droptune {

class CheckReport;
class FileSystem;

class RuleTrace {
 public:
  RuleTrace(FileSystem& files, CheckReport& report, Line ruleFile);

  // Applies the rule file to `table` as droptune does, reporting each rule,
  // its outcome and its warnings. Raises what the conversion raises; then
  // reportFailure says which rule it was.
  void apply(DropFileTable& table);
  // The rule the conversion stopped at, and what was found up to it.
  void reportFailure();
  // The rules that stored a line into `slot`, in file order.
  const std::vector<int>& setBy(int slot) const { return setBy_[slot]; }

 private:
  struct Rule {
    int number = 0;
    Line lineNumberText;
    Line matchText;        // as used: upper-cased
    Line replacementText;  // as used: upper-cased
    int slot = 0;
    bool setsSlot = false;  // marked "C" or "c"
  };

  void openReader();
  Rule readRule();
  Line readLine(int number);
  void flushLineFeedWarnings();
  void onRule(const std::string& marks);
  void describe(const Rule& rule);
  std::string outcome(const Rule& rule, const std::string& marks) const;
  void warnAbout(const Rule& rule);
  void reportIncompleteGroup();
  void reportOverwritten();

  FileSystem& files_;
  CheckReport& report_;
  Line ruleFile_;
  const DropFileTable* table_ = nullptr;
  DropFileTable previous_;  // the table before the rule being applied
  std::optional<TextLineReader> reader_;
  int rules_ = 0;               // complete rules so far
  std::vector<int> lineFeeds_;  // lines just read that hold an LF, to warn of
  std::vector<int> setBy_[DropFileTable::kSlots];
};

}  // namespace droptune
