// RuleFile::applyTo against its full reading over arbitrary tables and rule
// files: the shortcut for the usual rule, which reads the texts where they
// lie in the reader's block and upper-cases only what it stores, must leave
// the very table, marks, pauses and rule count that applyToInFull leaves,
// and raise the same error at the same place naming the same rule.
//
// Input: a read cap byte (0: none; 128 and above: no cap, and the read
// request that many less 127 fails, so that a failure meets a rule at any
// of its lines), two bytes of the table part's length
// (little-endian), a byte whose bits keep lines 1 to 8 as typed, then the
// table part (slot texts separated by LF, slot 0 first) and the rule file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "conversion/DropFileTable.h"
#include "conversion/LineSet.h"
#include "conversion/RuleFile.h"
#include "fuzz/FuzzCheck.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingProgress.h"

namespace droptune::fuzz {
namespace {

constexpr std::size_t kHeader = 4;

struct Reading {
  std::vector<Line> slots;
  std::string marks;
  int pauses = 0;
  int rules = -1;
  int error = 0;
  ErrorPlace place{};
  int rule = 0;
  Line ruleText;

  bool operator==(const Reading&) const = default;
};

Reading readWith(bool inFull, const std::vector<Line>& slots, const std::string& rules,
                 std::size_t readCap, const LineSet& kept) {
  testing::MemoryFileSystem files;
  files.addFile(RuleFile::kFileName, rules);
  if (readCap >= 128) {
    files.failNth(testing::Op::kReadAt, static_cast<int>(readCap) - 127, error::kMediaError);
  } else if (readCap != 0) {
    files.capReads(readCap);
  }
  DropFileTable table(kept);
  for (std::size_t index = 0; index < slots.size(); ++index) {
    table.setLine(static_cast<int>(index), slots[index]);
  }
  testing::RecordingProgress progress;
  Reading reading;
  RuleFile file(files);
  try {
    reading.rules =
        (inFull ? file.applyToInFull(table, progress) : file.applyTo(table, progress)).rules;
  } catch (const RunError& failure) {
    reading.error = failure.number();
    reading.place = failure.place();
    reading.rule = failure.rule();
    reading.ruleText = failure.ruleLineNumber();
  }
  for (int index = 0; index < DropFileTable::kSlots; ++index) {
    reading.slots.push_back(table.line(index));
  }
  reading.marks = progress.marks();
  reading.pauses = progress.pauses();
  return reading;
}

}  // namespace
}  // namespace droptune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace droptune;
  if (size < droptune::fuzz::kHeader) return 0;
  const std::size_t readCap = data[0];
  const std::string body(reinterpret_cast<const char*>(data) + droptune::fuzz::kHeader,
                         size - droptune::fuzz::kHeader);
  const std::size_t tableLength = std::min<std::size_t>(data[1] | (data[2] << 8), body.size());
  std::vector<Line> slots;
  const std::string tablePart = body.substr(0, tableLength);
  for (std::size_t at = 0;
       slots.size() < static_cast<std::size_t>(DropFileTable::kSlots) && at <= tablePart.size();) {
    const std::size_t end = std::min(tablePart.find('\n', at), tablePart.size());
    slots.push_back(tablePart.substr(at, end - at));
    at = end + 1;
  }
  const std::string rules = body.substr(tableLength);
  LineSet kept;
  for (int line = 1; line <= 8; ++line) {
    if (((data[3] >> (line - 1)) & 1) != 0) kept.add(line);
  }
  const auto shortcut = droptune::fuzz::readWith(false, slots, rules, readCap, kept);
  const auto full = droptune::fuzz::readWith(true, slots, rules, readCap, kept);
  droptune::fuzz::require(shortcut.error == full.error, "the same error");
  droptune::fuzz::require(shortcut.place == full.place, "raised at the same place");
  droptune::fuzz::require(shortcut.marks == full.marks, "the same marks");
  droptune::fuzz::require(shortcut == full, "the same table, pauses, rules and named rule");
  return 0;
}
