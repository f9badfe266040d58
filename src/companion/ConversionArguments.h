#pragma once
// The options droptune-door and droptune-check both take that change the
// conversion, so the check shows what the door will do with the same line.
#include <string>
#include <vector>

#include "companion/ArgumentParser.h"
#include "conversion/ConversionOptions.h"

namespace droptune {

struct ConversionArguments {
  // The options' names, to add to a command's own.
  static std::vector<KnownOption> known();
  // Fills `options` from what was given, in its order; the first usage
  // error in words, "" when every value was taken.
  static std::string read(const ParsedArguments& parsed, ConversionOptions& options);
  // The options' lines of --help.
  static const char* help();
};

}  // namespace droptune
