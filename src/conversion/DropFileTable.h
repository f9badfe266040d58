#pragma once
// The 53 slots of the drop file, 0..52, from load to save. Slot k is line k
// of the file; slot 0 belongs to no line and is never written. Load realigns
// what follows line 22 at the first of lines 23..27 holding "/" (the anchor
// line, stored in slot 25), or keeps the layout with line 25 as the anchor
// when none does, empties slot 23, sets slot 24 to "0" and upper-cases slots
// 26..52, each in its own encoding (UTF-8 or CP437), except on the slots it
// is told to keep as read.
#include <array>
#include <bitset>
#include <utility>
#include <vector>

#include "base/Line.h"
#include "conversion/LineSet.h"
#include "textfile/TextFormat.h"

namespace droptune {

class Progress;
class TextLineReader;
class TextLineWriter;

class DropFileTable {
 public:
  static constexpr int kLastLine = 52;
  static constexpr int kSlots = kLastLine + 1;
  static constexpr int kAnchorSlot = 25;
  // The lines that can hold the anchor's "/".
  static constexpr int kFirstAnchorLine = 23;
  static constexpr int kLastAnchorLine = 27;

  // What load found, for the writer of the same file and for a report.
  struct LoadReport {
    TextFormat format = TextFormat::kDos;
    // The file's line stored in slot 25; it moved down by 25 minus this.
    int anchorLine = kAnchorSlot;
    // No "/" on lines 23..27: line 25 was taken as it stands.
    bool layoutKept = false;
  };

  // `kept`: the slots whose text droptune itself leaves as read (slot 23 or
  // 24 then holds the file's own line 23 or 24) and whose rules use their
  // texts as typed.
  explicit DropFileTable(LineSet kept = {}) : kept_(kept) {}

  // Fills the table from a reader opened on the drop file, 22 marks on the
  // way. Raises 62 when the file ends before line 25 and none of its lines
  // 23..27 holds "/".
  LoadReport load(TextLineReader& reader, Progress& progress);
  // Writes slots 1..52 as 52 lines, marking while the row has room.
  void save(TextLineWriter& writer, Progress& progress) const;
  // A slot's line, valid until the slot is next set; raises 9 outside 0..52.
  const Line& line(int index) const;
  // Stores a copy; raises 9 outside 0..52 and changes nothing then.
  void setLine(int index, const Line& text);
  // From now on each slot's text before its first change is kept, so that
  // rollBack can bring the table back to what it is now, without a copy of
  // all 52 lines.
  void remember();
  // Every slot changed since remember() as it was then; still remembering.
  void rollBack() noexcept;
  // Stops remembering; what was kept is dropped.
  void forget() noexcept;
  // Whether slot `index` is kept as read; false outside 1..52.
  bool keeps(int index) const { return kept_.contains(index); }
  const LineSet& kept() const { return kept_; }

 private:
  std::array<Line, kSlots> slots_;
  LineSet kept_;
  bool remembering_ = false;
  std::bitset<kSlots> changed_;               // since remember()
  std::vector<std::pair<int, Line>> before_;  // their texts then
};

}  // namespace droptune
