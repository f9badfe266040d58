#pragma once
// What droptune-check says, as plain data: lines of a few kinds, rendered as
// plain text, with colour only when asked (on a terminal). Nothing in it
// depends on the time or on addresses, so two reports of the same files are
// the same bytes.
#include <string>
#include <utility>
#include <vector>

#include "base/Line.h"

namespace droptune {

class CheckReport {
 public:
  enum class Kind { kHeading, kText, kWarning, kResult };

  struct Entry {
    Kind kind;
    std::string text;
  };

  void heading(std::string text) { entries_.push_back({Kind::kHeading, std::move(text)}); }
  void text(std::string text) { entries_.push_back({Kind::kText, std::move(text)}); }
  void warning(std::string text) { entries_.push_back({Kind::kWarning, std::move(text)}); }
  void result(std::string text) { entries_.push_back({Kind::kResult, std::move(text)}); }

  const std::vector<Entry>& entries() const { return entries_; }
  // One line per entry; `colour` adds SGR sequences for a terminal.
  std::string render(bool colour) const;

  // `line` in double quotes, each byte that does not print as itself shown
  // as an escape: \" \\ \t \r \n, and \xHH for other control bytes, DEL and
  // bytes 0x80..0xFF.
  static std::string quoted(const Line& line);
  // The same escapes but for the quote itself, without the quotes.
  static std::string visible(const Line& line);
  // "line 7" or "lines 7 to 9".
  static std::string lineRange(int first, int last);

 private:
  std::vector<Entry> entries_;
};

}  // namespace droptune
