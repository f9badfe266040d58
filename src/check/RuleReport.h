#pragma once
// The rules of a check, reported as the run applies them: each rule's
// outcome and warnings from the rule file's own events, so the rule file is
// read once, by the run. Only one rule is held at a time, however long the
// file is.
#include <string>
#include <vector>

#include "base/Line.h"
#include "conversion/DropFileTable.h"
#include "conversion/LineSet.h"
#include "conversion/RuleObserver.h"

namespace droptune {

class CheckReport;

class RuleReport : public RuleObserver {
 public:
  // `kept`: the lines whose rules use their texts as typed.
  explicit RuleReport(CheckReport& report, const LineSet& kept = {})
      : report_(report), kept_(kept) {}

  void ruleApplied(const RuleOutcome& outcome) override;
  void incompleteGroup(const RuleOutcome& outcome) override;
  // The rule the run stops at, and what was found up to it.
  void ruleStopped(const RuleOutcome& outcome) override;
  void rulesEnded(TextFormat format, int rules) override;

  // The rules that stored a line into `slot`, in file order.
  const std::vector<int>& setBy(int slot) const { return setBy_[slot]; }

 private:
  // How the rule file's bytes were saved, as far as its first line tells.
  enum class Encoding { kPlain, kUtf8Mark, kUtf16 };

  void noteEncoding(const RuleOutcome& outcome);
  void describe(const RuleOutcome& outcome);
  std::string result(const RuleOutcome& outcome) const;
  void warnAbout(const RuleOutcome& outcome);
  void warnOfTrailingBlanks(const RuleOutcome& outcome);
  void reportOverwritten();

  CheckReport& report_;
  LineSet kept_;
  int leftOver_ = 0;  // lines of an incomplete last group
  int leftOverFirst_ = 0;
  Encoding encoding_ = Encoding::kPlain;
  std::vector<int> setBy_[DropFileTable::kSlots];
};

}  // namespace droptune
