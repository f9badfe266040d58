#pragma once
// The command line of a companion command, read as Unix tools read theirs:
// long options "--name" and "--name=value" or "--name value", anywhere
// before "--"; everything after "--" is taken as it is.
#include <string>
#include <string_view>
#include <vector>

namespace droptune {

struct KnownOption {
  std::string_view name;  // without the dashes
  bool takesValue = false;
};

struct ParsedArguments {
  std::vector<std::pair<std::string, std::string>> options;  // in the order given
  std::vector<std::string> operands;                         // before "--"
  bool separator = false;                                    // whether "--" was given
  std::vector<std::string> afterSeparator;
  std::string error;  // a usage error in words; empty when there is none

  bool has(std::string_view name) const;
  // The value given last for `name`, or "".
  std::string value(std::string_view name) const;
};

// Reads the arguments after the program's name. Stops at the first error.
ParsedArguments parseArguments(const std::vector<std::string>& arguments,
                               const std::vector<KnownOption>& known);

}  // namespace droptune
