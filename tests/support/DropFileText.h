#pragma once
// Builds drop-file bytes in code, so each test shows the lines it depends on.
#include <string>
#include <vector>

#include "base/Cp437.h"

namespace droptune::testing {

// Lines "L1", "L2", ... "Ln".
inline std::vector<std::string> numberedLines(int count) {
  std::vector<std::string> lines;
  for (int k = 1; k <= count; ++k) lines.push_back("L" + std::to_string(k));
  return lines;
}

// The lines joined, each followed by `end`.
inline std::string joinLines(const std::vector<std::string>& lines,
                             const std::string& end = "\r\n") {
  std::string bytes;
  for (const auto& line : lines) bytes += line + end;
  return bytes;
}

// A 52-line drop file whose line 25 holds a date, as most systems write it.
inline std::vector<std::string> gapLines() {
  auto lines = numberedLines(52);
  lines[24] = "12/31/99";
  return lines;
}

// What a drop file of these lines becomes with no rules when its first line
// after 22 that holds a "/" is line 25: 52 lines, 23 empty, 24 "0", 26 to 52
// in capitals.
inline std::string rewrittenWithoutRules(std::vector<std::string> lines) {
  lines.resize(52);
  lines[22] = "";
  lines[23] = "0";
  for (int k = 26; k <= 52; ++k) lines[k - 1] = toUpperCp437(lines[k - 1]);
  return joinLines(lines);
}

}  // namespace droptune::testing
