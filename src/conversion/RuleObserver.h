#pragma once
// What each rule of a rule file did, as data, for a tool that reports a run
// (droptune-check) instead of drawing it. A run without an observer copies
// nothing for it.
#include "base/Line.h"
#include "textfile/TextFormat.h"

namespace droptune {

// One group of the rule file. The texts are valid only during the call.
struct RuleOutcome {
  int number = 0;                        // 1 for the file's first group
  int firstLine = 0;                     // the group's first line in the rule file
  int linesRead = 0;                     // 3 for a complete rule; fewer for an incomplete last
                                         // group or one whose reading failed
  TextFormat format = TextFormat::kDos;  // the rule file's, as read so far
  const Line& lineNumberText;
  const Line& matchText;        // as the rule used it
  const Line& replacementText;  // as the rule used it
  bool hasSlot = false;         // the line number was read as a slot index
  int slot = 0;
  bool wildcard = false;  // "*" stored the replacement
  bool matched = false;   // the slot then held the match text and took the replacement
  const Line& before;     // the slot's text before the rule, when hasSlot
  const Line& after;      // and after it
};

class RuleObserver {
 public:
  virtual ~RuleObserver() = default;

  // A complete rule, applied.
  virtual void ruleApplied(const RuleOutcome& outcome) { static_cast<void>(outcome); }
  // The lines after the last complete rule, which are ignored.
  virtual void incompleteGroup(const RuleOutcome& outcome) { static_cast<void>(outcome); }
  // The group the run stops at, just before its failure is raised: as far as
  // it was read, and the slot when its line number gave a valid one.
  virtual void ruleStopped(const RuleOutcome& outcome) { static_cast<void>(outcome); }
  // The end of the rule file: its format and the number of complete rules.
  virtual void rulesEnded(TextFormat format, int rules) {
    static_cast<void>(format);
    static_cast<void>(rules);
  }
};

}  // namespace droptune
