#pragma once
// The steps of a run as data, for a tool that reports what a run does or
// would do (droptune-check) instead of drawing it: what was found, read and
// applied, and where the run stopped.
#include "base/Line.h"
#include "conversion/DropFileTable.h"
#include "conversion/RuleObserver.h"
#include "textfile/TextFormat.h"

namespace droptune {

struct Adjustment;
class RunError;
struct DropFileArgument;
struct HeldFile;

class RunObserver : public RuleObserver {
 public:
  // No plain file matches the argument: the run shows its message, 53.
  virtual void dropFileMissing(const DropFileArgument& argument) { static_cast<void>(argument); }
  // The drop file as the run locked it, held until the run ends: an observer
  // that reads it again reads `held`, never the name, which may stand for
  // another file by now.
  virtual void dropFileHeld(const HeldFile& held) { static_cast<void>(held); }
  // The drop file, found as `found`, is loaded into `table`.
  virtual void dropFileLoaded(const Line& found, const DropFileTable::LoadReport& loaded,
                              const DropFileTable& table) {
    static_cast<void>(found);
    static_cast<void>(loaded);
    static_cast<void>(table);
  }
  // The file system keeps no lock for the drop file: the run goes on
  // without one, so nothing keeps other programs out while it runs.
  virtual void dropFileUnlocked(const Line& found) { static_cast<void>(found); }
  // Its load failed, the file read so far in `format`; the failure follows.
  virtual void dropFileNotLoaded(const Line& found, TextFormat format) {
    static_cast<void>(found);
    static_cast<void>(format);
  }
  // The rule file `name` is about to be applied; its rules follow.
  virtual void rulesStarting(const Line& name) { static_cast<void>(name); }
  // A companion's cap or --set changed a line after the rules, or left it
  // as it was for the reason in `step.warning`.
  virtual void lineAdjusted(const Adjustment& step) { static_cast<void>(step); }
  // A dry run only: every check of the write passed, and `table` is what
  // would be written.
  virtual void writeChecked(const DropFileTable& table, const DropFileTable::LoadReport& loaded) {
    static_cast<void>(table);
    static_cast<void>(loaded);
  }
  // A run that writes: `table` is in the drop file now.
  virtual void dropFileWritten(const DropFileTable& table,
                               const DropFileTable::LoadReport& loaded) {
    static_cast<void>(table);
    static_cast<void>(loaded);
  }
  // The tail asked droptune about itself (its usage or version), which it
  // answers without touching any file.
  virtual void tailAnswered() {}
  // The run stops at `failure`, with its report.
  virtual void runStopped(const RunError& failure) { static_cast<void>(failure); }
};

}  // namespace droptune
