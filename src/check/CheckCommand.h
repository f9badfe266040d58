#pragma once
// One run of droptune-check: the steps of a droptune run on the same files,
// in memory, up to the write, which is left out. The drop file and the rule
// file are only read; nothing is written, no temporary file is made and no
// screen is drawn. The status is the one droptune would give on these files.
#include "check/CheckReport.h"

namespace droptune {

class FileSystem;
struct CheckInvocation;

class CheckCommand {
 public:
  explicit CheckCommand(FileSystem& files);

  // Says what droptune would do in `report`; returns droptune's status.
  int run(const CheckInvocation& invocation, CheckReport& report);

 private:
  FileSystem& files_;
};

}  // namespace droptune
