#pragma once
// What a run with no terminal writes on standard error after a failure: the
// report line "Error N at pgm-ctr: P", then "droptune: " and the cause.
#include <optional>
#include <regex>
#include <string>

#include "base/ErrorPlace.h"

namespace droptune::testing {

inline std::string reportText(int number, ErrorPlace place, const std::string& cause) {
  return "Error " + std::to_string(number) +
         " at pgm-ctr: " + std::to_string(static_cast<int>(place)) + "\ndroptune: " + cause + "\n";
}

struct ParsedReport {
  int number;
  int place;
  std::string cause;
};

// The two lines taken apart; nothing when the text is not exactly them.
inline std::optional<ParsedReport> parseReport(const std::string& text) {
  static const std::regex lines(R"(Error (\d+) at pgm-ctr: (\d+)\ndroptune: ([^\n]+)\n)");
  std::smatch match;
  if (!std::regex_match(text, match, lines)) return std::nullopt;
  return ParsedReport{std::stoi(match[1]), std::stoi(match[2]), match[3]};
}

}  // namespace droptune::testing
