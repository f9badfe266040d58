#include "conversion/LineSet.h"

#include <charconv>

namespace droptune {
namespace {

// A line number alone, digits only: "+5", " 5" or "05x" are typing slips.
bool readNumber(std::string_view text, int& number) {
  if (text.empty() || text.size() > 2) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() &&
         number >= LineSet::kFirstLine && number <= LineSet::kLastLine;
}

}  // namespace

std::string LineSet::parse(std::string_view text) {
  lines_.reset();
  if (text.empty()) return "no line numbers given";
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::size_t dash = item.find('-');
    int first = 0;
    int last = 0;
    const bool read = dash == std::string_view::npos
                          ? readNumber(item, first) && readNumber(item, last)
                          : readNumber(item.substr(0, dash), first) &&
                                readNumber(item.substr(dash + 1), last) && first <= last;
    if (!read) {
      lines_.reset();
      return "'" + std::string(item) + "' is not a line number from 1 to 52 or a range of them";
    }
    for (int line = first; line <= last; ++line) lines_.set(static_cast<std::size_t>(line));
    if (comma == std::string_view::npos) return "";
    start = comma + 1;
  }
}

void LineSet::add(int line) {
  if (line >= kFirstLine && line <= kLastLine) lines_.set(static_cast<std::size_t>(line));
}

bool LineSet::contains(int line) const {
  return line >= kFirstLine && line <= kLastLine && lines_.test(static_cast<std::size_t>(line));
}

std::string LineSet::text() const {
  std::string out;
  for (int line = kFirstLine; line <= kLastLine;) {
    if (!contains(line)) {
      ++line;
      continue;
    }
    int last = line;
    while (contains(last + 1)) ++last;
    if (!out.empty()) out += ',';
    out += std::to_string(line);
    if (last >= line + 2) {
      out += "-" + std::to_string(last);
    } else if (last == line + 1) {
      out += "," + std::to_string(last);
    }
    line = last + 1;
  }
  return out;
}

}  // namespace droptune
