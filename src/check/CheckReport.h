#pragma once
// What droptune-check says, as plain data: lines of a few kinds, rendered as
// plain text, with colour only when asked (on a terminal). Nothing in it
// depends on the time or on addresses, so two reports of the same files are
// the same bytes. Given a stream, it writes each line as it is added instead
// of keeping it, so a long rule file is not held as a report.
#include <ostream>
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

  CheckReport() = default;
  CheckReport(std::ostream& out, bool colour) : out_(&out), colour_(colour) {}

  void heading(std::string text) { add({Kind::kHeading, std::move(text)}); }
  void text(std::string text) { add({Kind::kText, std::move(text)}); }
  void warning(std::string text) { add({Kind::kWarning, std::move(text)}); }
  void result(std::string text) { add({Kind::kResult, std::move(text)}); }

  const std::vector<Entry>& entries() const { return entries_; }
  // How many warnings were added, also to a streamed report.
  int warnings() const { return warnings_; }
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
  void add(Entry entry);
  // Appends the entry's line to `out`, a blank line before a heading or the
  // result unless `first`.
  static void renderEntry(const Entry& entry, bool colour, bool first, std::string& out);

  std::vector<Entry> entries_;
  std::ostream* out_ = nullptr;
  bool colour_ = false;
  bool written_ = false;
  int warnings_ = 0;
};

}  // namespace droptune
