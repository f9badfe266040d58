/*
 * Compares the file's own lines with the table the run would write, and reports the differences
 * with their reasons. The constructor reads the held file once, keeping its first lines and a
 * count; the reporting methods work from that copy and do not change it. Two numberings meet here:
 * a line's number in the output and the number of the file line it was taken from. They part from
 * the anchor slot on when the anchor was found on another line.
 */
#include "check/LineChanges.h"

#include "base/RunError.h"
#include "base/TextCase.h"
#include "check/CheckReport.h"
#include "check/RuleReport.h"
#include "platform/FileSystem.h"
#include "textfile/TextLineReader.h"

namespace droptune {
namespace {

// Both numbers lie below the anchor slot, so a realignment does not move these lines; they are
// reset unless --keep names them.
constexpr int kEmptyLine = 23;
constexpr int kCountLine = 24;
// Lines of the file kept past the last one written.
constexpr int kLinesKept = DropFileTable::kLastLine + 8;

}  // namespace

LineChanges::LineChanges(FileSystem& files, const HeldFile& held) {
  TextLineReader reader(files);
  reader.open(held);
  readAll(reader);
}

// A fault past the lines droptune reads is none of its faults, so it only
// ends the count.
void LineChanges::readAll(TextLineReader& reader) {
  try {
    while (!reader.atEnd()) {
      Line line = reader.readLine();
      // Counting goes on after storing stops, so count_ can exceed the number of kept lines
      // without a long file being held in memory.
      if (static_cast<int>(original_.size()) < kLinesKept) original_.push_back(std::move(line));
      ++count_;
    }
  } catch (const RunError&) {
    countComplete_ = false;
  }
}

void LineChanges::report(CheckReport& report, const DropFileTable& table,
                         const DropFileTable::LoadReport& loaded, const RuleReport& rules,
                         const std::vector<Adjustment>& adjustments) const {
  report.heading("changes");
  int changed = 0;
  // A short file's missing lines, written empty, get one entry for each run
  // of them rather than one each (a 31-line file has 21).
  int paddedFirst = 0;
  const auto reportLine = [&](int k, const std::optional<Line>& before, const Line& after) {
    std::string text = "line " + std::to_string(k) + ": " +
                       (before ? CheckReport::quoted(*before) : std::string("(none)")) + " -> " +
                       CheckReport::quoted(after);
    const std::vector<std::string> why = reasons(k, loaded.anchorLine, rules, table, adjustments);
    for (std::size_t i = 0; i < why.size(); ++i) text += (i == 0 ? " (" : "; ") + why[i];
    if (!why.empty()) text += ")";
    report.text(text);
  };
  const auto endPadding = [&](int next) {
    if (paddedFirst == 0) return;
    const int last = next - 1;
    if (last == paddedFirst) {
      reportLine(paddedFirst, std::nullopt, Line());
    } else {
      const int shift = loaded.anchorLine - DropFileTable::kAnchorSlot;
      const auto source = [&](int k) { return k >= DropFileTable::kAnchorSlot ? k + shift : k; };
      const std::string from = CheckReport::lineRange(source(paddedFirst), source(last));
      std::string text = CheckReport::lineRange(paddedFirst, last) + ": (none) -> \"\" (";
      if (source(paddedFirst) != paddedFirst) text += "realigned from " + from + "; ";
      report.text(text + "the file has no " + from + ")");
    }
    paddedFirst = 0;
  };
  for (int k = 1; k <= DropFileTable::kLastLine; ++k) {
    // The comparison is with the file's line of the same number, not with the line the text was
    // moved from; reasons() explains the move.
    const std::optional<Line> before = originalLine(k);
    const Line& after = table.line(k);
    if (before && *before == after) {
      endPadding(k);
      continue;
    }
    ++changed;
    const bool padded = !before && after.empty() && rules.setBy(k).empty() && k != kEmptyLine &&
                        k != kCountLine && k != DropFileTable::kAnchorSlot;
    if (padded) {
      if (paddedFirst == 0) paddedFirst = k;
      continue;
    }
    // The run must be closed first, or its entry would come after that of a later line.
    endPadding(k);
    reportLine(k, before, after);
  }
  endPadding(DropFileTable::kLastLine + 1);
  // Slot 52 takes the file's line 27 past the anchor line: a realignment
  // moves the first left-out line as far as it moves the anchor.
  const int firstLeftOut =
      loaded.anchorLine + (DropFileTable::kLastLine - DropFileTable::kAnchorSlot) + 1;
  if (count_ >= firstLeftOut) {
    report.text(CheckReport::lineRange(firstLeftOut, count_) + (countComplete_ ? "" : " and more") +
                ": not written (52 lines are written)");
    ++changed;
  }
  if (changed == 0) report.text("none: the file would be written back as it is");
}

void LineChanges::warnOfPaths(CheckReport& report, FileSystem& files, const DropFileTable& table,
                              const DropFileTable::LoadReport& loaded) const {
  const auto exists = [&](const Line& path) { return files.status(path).error == 0; };
  for (int k = DropFileTable::kAnchorSlot + 1; k <= DropFileTable::kLastLine; ++k) {
    if (table.keeps(k)) continue;
    const std::optional<Line> from =
        originalLine(k - DropFileTable::kAnchorSlot + loaded.anchorLine);
    if (!from || from->find('/') == Line::npos) continue;
    const Line upper = toUpperText(*from);
    // The order spares file lookups: text without small letters ends the test before a path is
    // looked up. If the capitals name an existing path too, nothing is lost and no warning is due.
    if (upper == *from || !exists(*from) || exists(upper)) continue;
    report.warning("line " + std::to_string(k) + " names " + CheckReport::quoted(*from) +
                   ", which exists; in capitals, " + CheckReport::quoted(upper) +
                   " does not: --keep " + std::to_string(k) + " keeps it as written");
  }
}

// Lines count from 1 and the vector from 0. A number outside the kept lines gives nullopt, which
// report() shows as "(none)".
std::optional<Line> LineChanges::originalLine(int k) const {
  if (k < 1 || k > static_cast<int>(original_.size())) return std::nullopt;
  return original_[k - 1];
}

// Gathers the reasons in the order the steps take effect: reset or realignment, capitals, rules,
// then the companion options.
std::vector<std::string> LineChanges::reasons(int k, int anchorLine, const RuleReport& rules,
                                              const DropFileTable& table,
                                              const std::vector<Adjustment>& adjustments) const {
  std::vector<std::string> why;
  const bool kept = table.keeps(k);
  const bool reset = !kept && (k == kEmptyLine || k == kCountLine);
  if (reset && k == kEmptyLine) why.push_back("line 23 is always written empty");
  if (reset && k == kCountLine) why.push_back("line 24 is always written as \"0\"");
  const int source =
      k >= DropFileTable::kAnchorSlot ? k - DropFileTable::kAnchorSlot + anchorLine : k;
  if (source != k && !reset) why.push_back("realigned from line " + std::to_string(source));
  const std::optional<Line> from = originalLine(source);
  if (!kept && k > DropFileTable::kAnchorSlot && from && toUpperText(*from) != *from) {
    why.push_back("upper-cased");
  }
  // A reset line does not take its text from the file, so a missing source line is no reason for
  // it.
  if (!reset && !from) why.push_back("the file has no line " + std::to_string(source));
  for (const int rule : rules.setBy(k)) why.push_back("rule " + std::to_string(rule));
  for (const Adjustment& step : adjustments) {
    if (step.line != k || !step.changed()) continue;
    // A --set writes its text whatever came before it.
    if (step.origin.rfind("--set", 0) == 0) why.clear();
    // After a --set, the list holds that step's reason and those of later steps that changed the
    // line.
    why.push_back(step.reason);
  }
  return why;
}

}  // namespace droptune
