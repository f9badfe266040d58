#pragma once
// The lines a check finds changed: each of the 52 lines droptune would
// write, held against the file's own line of that number, with the reasons
// it differs (line 23 or 24 reset, realigned, upper-cased, the rules that
// set it), and the file's lines that come after the last one written.
#include <optional>
#include <string>
#include <vector>

#include "base/Line.h"
#include "conversion/DropFileTable.h"
#include "conversion/LineAdjustments.h"

namespace droptune {

class CheckReport;
class FileSystem;
class RuleReport;

struct HeldFile;
class TextLineReader;

class LineChanges {
 public:
  // Reads the file's own lines, as droptune reads them, from the file the
  // run holds: its name may stand for another file by now.
  LineChanges(FileSystem& files, const HeldFile& held);

  // The file's lines, as far as they could be read.
  int count() const { return count_; }
  // False when reading them stopped at a failure.
  bool complete() const { return countComplete_; }

  // `adjustments` are the companion options' steps after the rules.
  void report(CheckReport& report, const DropFileTable& table,
              const DropFileTable::LoadReport& loaded, const RuleReport& rules,
              const std::vector<Adjustment>& adjustments = {}) const;
  // Warns of each line 26 to 52 that names an existing path which its
  // capitals would make a missing one, naming the --keep that keeps it.
  void warnOfPaths(CheckReport& report, FileSystem& files, const DropFileTable& table,
                   const DropFileTable::LoadReport& loaded) const;

 private:
  void readAll(TextLineReader& reader);
  std::optional<Line> originalLine(int k) const;
  std::vector<std::string> reasons(int k, int anchorLine, const RuleReport& rules,
                                   const DropFileTable& table,
                                   const std::vector<Adjustment>& adjustments) const;

  std::vector<Line> original_;  // the first lines, enough to name the left-out ones
  int count_ = 0;               // the file's lines, as far as they could be read
  bool countComplete_ = true;
};

}  // namespace droptune
