#pragma once
// One run of droptune-check: the steps of a droptune run on the same files,
// in memory, up to the write, which is left out. The drop file and the rule
// file are only read; nothing is written, no temporary file is made and no
// screen is drawn. The status is the one droptune would give on these files.
#include "base/Line.h"
#include "check/CheckReport.h"
#include "textfile/TextFormat.h"

namespace droptune {

class FileSystem;
class RuleTrace;
class RunError;
struct CheckInvocation;

class CheckCommand {
 public:
  explicit CheckCommand(FileSystem& files);

  // Says what droptune would do in `report`; returns droptune's status.
  int run(const CheckInvocation& invocation, CheckReport& report);

 private:
  // The format and lines of a drop file whose load failed.
  void describeUnloaded(TextFormat format, const Line& found, CheckReport& report);
  // The stop droptune would make; `rules` when it stopped at a rule.
  static int reportFailure(const Line& path, const RunError& failure, RuleTrace* rules,
                           CheckReport& report);

  FileSystem& files_;
};

}  // namespace droptune
