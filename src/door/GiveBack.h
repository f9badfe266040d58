#pragma once
// The drop file as the BBS gets it back after a door (droptune-door
// --give-back): the BBS's own file, line for line with its own line ends,
// where each line droptune changed and the door left as droptune wrote it
// has the BBS's text again, and each line the door changed has the door's.
// Where droptune moved lines, a door's change goes back to the line it came
// from. Plain data: the caller reads and writes the files.
#include <array>
#include <string>
#include <vector>

#include "base/Line.h"
#include "conversion/DropFileTable.h"

namespace droptune {

class GiveBack {
 public:
  // `original`: the drop file's bytes as the BBS wrote them; `written` and
  // `loaded`: the table droptune wrote from them and what its load found.
  GiveBack(const std::string& original, const DropFileTable& written,
           const DropFileTable::LoadReport& loaded);

  struct Result {
    std::string bytes;             // the file to write back
    std::vector<int> givenBack;    // the BBS's lines that get their own text again
    std::vector<int> doorChanges;  // the BBS's lines that take the door's text
    std::vector<int> notTaken;     // lines the door changed that the BBS's file lacks
  };
  // `door`: the lines of the file the door left (up to 52 are looked at; a
  // line the door left out counts as left alone).
  Result merge(const std::vector<Line>& door) const;

  // "23, 24, 26-52", for a log line.
  static std::string listed(const std::vector<int>& lines);

 private:
  struct BbsLine {
    Line text;
    std::string end;  // its own line end as the BBS wrote it ("" for none)
  };

  std::vector<BbsLine> lines_;
  std::string tail_;  // from the first Ctrl-Z on, kept as it was
  std::array<Line, DropFileTable::kSlots> written_;
  // The BBS's line (1-based) each written line came from; 0 for none.
  std::array<int, DropFileTable::kSlots> source_{};
};

}  // namespace droptune
