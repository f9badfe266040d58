#pragma once
// One run of droptune-check: droptune's own run on the same files, dry. The
// lookup, the lock, the reads, the rules and the checks of the write are the
// run's; the run stops before the write, so nothing is written, no temporary
// file is made and no screen is drawn. The status is the one droptune would
// give on these files, and the report is built from what the run tells its
// observer.
#include <optional>
#include <vector>

#include "base/Line.h"
#include "check/CheckReport.h"
#include "check/LineChanges.h"
#include "check/RuleReport.h"
#include "conversion/LineAdjustments.h"
#include "conversion/RunObserver.h"
#include "conversion/RunSequence.h"
#include "textfile/TextFormat.h"

namespace droptune {

class FileSystem;
class TickClock;
struct CheckInvocation;

class CheckCommand : private RunObserver {
 public:
  // `clock` paces the run's waits; `context` is where a --set takes its
  // directory and environment from.
  CheckCommand(FileSystem& files, TickClock& clock, RunSequence::FieldContext context = {});

  // The status of --strict for a report that warned of something.
  static constexpr int kWarnedStatus = 1;

  // Says what droptune would do in `report`; returns droptune's status, or
  // kWarnedStatus with --strict for a status of 0 and a warning.
  int run(const CheckInvocation& invocation, CheckReport& report);

 private:
  void dropFileMissing(const DropFileArgument& argument) override;
  void dropFileLoaded(const Line& found, const DropFileTable::LoadReport& loaded,
                      const DropFileTable& table) override;
  void dropFileNotLoaded(const Line& found, TextFormat format) override;
  void dropFileHeld(const HeldFile& held) override;
  void rulesStarting(const Line& name) override;
  void ruleApplied(const RuleOutcome& outcome) override;
  void incompleteGroup(const RuleOutcome& outcome) override;
  void ruleStopped(const RuleOutcome& outcome) override;
  void rulesEnded(TextFormat format, int rules) override;
  void lineAdjusted(const Adjustment& step) override;
  void writeChecked(const DropFileTable& table, const DropFileTable::LoadReport& loaded) override;
  // What --name would do beside the drop file; droptune-door's status when
  // it would refuse, else 0.
  int reportName(const std::string& name);
  void tailAnswered() override;
  void runStopped(const RunError& failure) override;
  void warnOfFolder();

  FileSystem& files_;
  TickClock& clock_;
  RunSequence::FieldContext context_;
  // For one run.
  CheckReport* report_ = nullptr;
  Line path_;
  bool answered_ = false;  // the tail asked droptune about itself
  Line given_;
  std::optional<RuleReport> rules_;
  std::optional<LineChanges> changes_;
  const ConversionOptions* options_ = nullptr;
  std::vector<Adjustment> adjustments_;
  Line found_;
  const HeldFile* held_ = nullptr;  // the run's, while it runs
};

}  // namespace droptune
