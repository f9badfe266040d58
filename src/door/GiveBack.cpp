/*
 * Rebuilds the BBS's drop file after a door has run. The constructor cuts the original bytes into
 * lines with their own ends and notes for each line droptune wrote which BBS line it came from.
 * merge() then compares the door's lines with the written ones, chooses a text for each BBS line
 * and joins them again, so the result has the line ends and the line count of the original.
 */
#include "door/GiveBack.h"

namespace droptune {

// The lines are split as droptune reads them: CR LF, CR or LF ends a line,
// the first Ctrl-Z ends the text.
GiveBack::GiveBack(const std::string& original, const DropFileTable& written,
                   const DropFileTable::LoadReport& loaded) {
  // Without a Ctrl-Z find() gives npos, which min() turns into the size: the tail is then empty.
  const std::size_t textEnd = std::min(original.find('\x1A'), original.size());
  tail_ = original.substr(textEnd);
  std::size_t start = 0;
  while (start < textEnd) {
    std::size_t end = original.find_first_of("\r\n", start);
    if (end == std::string::npos || end > textEnd) end = textEnd;
    BbsLine line{original.substr(start, end - start), ""};
    std::size_t next = end;
    if (end < textEnd) {
      next = end + (original.compare(end, 2, "\r\n") == 0 && end + 1 < textEnd ? 2 : 1);
    }
    line.end = original.substr(end, next - end);
    lines_.push_back(std::move(line));
    start = next;
  }
  const int count = static_cast<int>(lines_.size());
  const int anchor = loaded.anchorLine;
  for (int k = 1; k <= DropFileTable::kLastLine; ++k) {
    written_[k] = written.line(k);
    int from = k;
    if (k >= DropFileTable::kAnchorSlot) from = k - DropFileTable::kAnchorSlot + anchor;
    // Lines 23 and 24 stand for the BBS's own only where they are not the
    // date (now line 25) or past it.
    if (k > 22 && k < DropFileTable::kAnchorSlot && k >= anchor) from = 0;
    // A line past the end of the BBS's file gets 0, which keeps merge() from indexing beyond
    // `lines_`.
    source_[k] = from <= count ? from : 0;
  }
}

GiveBack::Result GiveBack::merge(const std::vector<Line>& door) const {
  Result result;
  std::vector<Line> texts;
  for (const BbsLine& line : lines_) texts.push_back(line.text);
  for (int k = 1; k <= DropFileTable::kLastLine; ++k) {
    const bool doorHasIt = k <= static_cast<int>(door.size());
    // Compared with what droptune wrote, not with the BBS's text: only a difference from that is
    // the door's doing.
    const bool doorChanged = doorHasIt && door[k - 1] != written_[k];
    const int from = source_[k];
    if (from == 0) {
      if (doorChanged) result.notTaken.push_back(k);
      continue;
    }
    if (doorChanged) {
      texts[from - 1] = door[k - 1];
      result.doorChanges.push_back(from);
    } else if (written_[k] != lines_[from - 1].text) {
      result.givenBack.push_back(from);
    }
  }
  for (std::size_t i = 0; i < lines_.size(); ++i) result.bytes += texts[i] + lines_[i].end;
  result.bytes += tail_;
  return result;
}

std::string GiveBack::listed(const std::vector<int>& lines) {
  std::string text;
  // Three or more lines in a row become a range, two stay apart: 23, 24, 26, 27, 28 reads "23, 24,
  // 26-28".
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t last = i;
    while (last + 1 < lines.size() && lines[last + 1] == lines[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(lines[i]);
    if (last > i + 1) {
      text += "-" + std::to_string(lines[last]);
    } else if (last == i + 1) {
      text += ", " + std::to_string(lines[last]);
    }
    i = last + 1;
  }
  return text;
}

}  // namespace droptune
