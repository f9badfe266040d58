/*
 * Renders report entries as text, either at once to a stream or later from the kept list. Both
 * ways go through renderEntry, so they give the same bytes for the same entries and colour. A
 * streamed entry is not kept, so entries() and render() have nothing to show for it, while the
 * warning count covers both cases.
 */
#include "check/CheckReport.h"

#include <cstdio>

namespace droptune {
namespace {

constexpr char kBold[] = "\x1b[1m";
constexpr char kYellow[] = "\x1b[33m";
constexpr char kReset[] = "\x1b[0m";

struct Escape {
  char byte;
  const char* text;
};
constexpr Escape kEscapes[] = {{'\\', "\\\\"}, {'\t', "\\t"}, {'\r', "\\r"}, {'\n', "\\n"}};

std::string escaped(const Line& line, bool quoteToo) {
  std::string out;
  for (const char c : line) {
    // Where char is signed, a byte such as 0xFF would be negative and print as FFFFFFFF; unsigned,
    // it prints as \xFF.
    const auto byte = static_cast<unsigned char>(c);
    const Escape* escape = nullptr;
    for (const Escape& candidate : kEscapes) {
      if (candidate.byte == c) escape = &candidate;
    }
    if (escape != nullptr) {
      out += escape->text;
    } else if (c == '"' && quoteToo) {
      out += "\\\"";
    } else if (byte < 0x20 || byte >= 0x7F) {
      // Room for a backslash, x, two hex digits and the closing NUL, as in \x1B.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

void CheckReport::add(Entry entry) {
  if (entry.kind == Kind::kWarning) ++warnings_;
  if (out_ == nullptr) {
    entries_.push_back(std::move(entry));
    return;
  }
  std::string line;
  renderEntry(entry, colour_, !written_, line);
  *out_ << line;
  written_ = true;
}

std::string CheckReport::render(bool colour) const {
  std::string out;
  // Each entry ends in a newline, so `out` is empty only before the first one, which thus gets no
  // blank line above it.
  for (const Entry& entry : entries_) renderEntry(entry, colour, out.empty(), out);
  return out;
}

void CheckReport::renderEntry(const Entry& entry, bool colour, bool first, std::string& out) {
  switch (entry.kind) {
    case Kind::kHeading:
    case Kind::kResult:
      if (!first) out += '\n';
      out += colour ? kBold + entry.text + kReset : entry.text;
      break;
    case Kind::kText:
      out += "  " + entry.text;
      break;
    case Kind::kWarning:
      out += colour ? std::string("  ") + kYellow + "warning:" + kReset + " " + entry.text
                    : "  warning: " + entry.text;
      break;
  }
  out += '\n';
}

std::string CheckReport::quoted(const Line& line) { return "\"" + escaped(line, true) + "\""; }

std::string CheckReport::visible(const Line& line) { return escaped(line, false); }

std::string CheckReport::lineRange(int first, int last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace droptune
