#include "conversion/ConversionOptions.h"

#include <optional>
#include <string>

#include "conversion/DropFileTable.h"

namespace droptune {
namespace {

// Digits only, at most `most`; nothing for anything else.
std::optional<int> wholeNumber(std::string_view text, int most) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > most) return std::nullopt;
  return value;
}

// Splits "LINE=REST"; the line 1..52. An error in words, "" when taken.
std::string lineAndRest(std::string_view option, std::string_view value, int& line,
                        std::string_view& rest) {
  const std::size_t equals = value.find('=');
  if (equals == std::string_view::npos) {
    return std::string(option) + " wants LINE=" + (option == "--cap" ? "N" : "TEXT") + ", not '" +
           std::string(value) + "'";
  }
  const auto number = wholeNumber(value.substr(0, equals), DropFileTable::kLastLine);
  if (!number || *number == 0) {
    return std::string(option) + " " + std::string(value) + ": the line must be 1 to 52";
  }
  line = *number;
  rest = value.substr(equals + 1);
  return "";
}

// A line end or Ctrl-Z would end the line early, or the file.
bool holdsLineEnd(std::string_view text) {
  return text.find_first_of("\r\n\x1A") != std::string_view::npos;
}

}  // namespace

std::string ConversionOptions::addCap(std::string_view value) {
  int line = 0;
  std::string_view rest;
  if (std::string error = lineAndRest("--cap", value, line, rest); !error.empty()) return error;
  const auto most = wholeNumber(rest, kMostCap);
  if (!most) return "--cap " + std::string(value) + ": the cap must be a whole number 0 to 32767";
  caps.push_back({line, *most, "--cap " + std::string(value)});
  return "";
}

std::string ConversionOptions::addCapTime(std::string_view value) {
  const auto minutes = wholeNumber(value, kMostCap);
  if (!minutes) {
    return "--cap-time " + std::string(value) + ": the minutes must be a whole number 0 to 32767";
  }
  const std::string origin = "--cap-time " + std::string(value);
  caps.push_back({19, *minutes, origin});
  caps.push_back({18, *minutes > kMostCap / 60 ? kMostCap : *minutes * 60, origin});
  return "";
}

std::string ConversionOptions::addSetting(std::string_view value) {
  int line = 0;
  std::string_view rest;
  if (std::string error = lineAndRest("--set", value, line, rest); !error.empty()) return error;
  if (holdsLineEnd(rest)) {
    return "--set " + std::to_string(line) + ": the text holds a line end or Ctrl-Z";
  }
  if (rest.size() > kMaxLineLength) {
    return "--set " + std::to_string(line) + ": the text is longer than 32750 bytes";
  }
  settings.push_back({line, Line(rest)});
  return "";
}

std::string ConversionOptions::setLineEnds(std::string_view value) {
  if (value == "keep") {
    lineEnds = LineEnds::kKeep;
  } else if (value == "dos") {
    lineEnds = LineEnds::kDos;
  } else if (value == "unix") {
    lineEnds = LineEnds::kUnix;
  } else {
    return "--line-ends wants dos, unix or keep, not '" + std::string(value) + "'";
  }
  return "";
}

std::string ConversionOptions::setName(std::string_view value) {
  // A name elsewhere would be a file the BBS never sees; "\" and ":" name
  // directories on Windows.
  if (value.empty() || value == "." || value == ".." ||
      value.find_first_of("/\\:") != std::string_view::npos || holdsLineEnd(value)) {
    return "--name wants a file name without a directory, not '" + std::string(value) + "'";
  }
  name = value;
  return "";
}

TextFormat ConversionOptions::formatFor(TextFormat read) const {
  switch (lineEnds) {
    case LineEnds::kDos:
      return TextFormat::kDos;
    case LineEnds::kUnix:
      return TextFormat::kUnix;
    case LineEnds::kKeep:
      break;
  }
  return read;
}

bool ConversionOptions::empty() const {
  return caps.empty() && settings.empty() && lineEnds == LineEnds::kKeep && name.empty();
}

}  // namespace droptune
