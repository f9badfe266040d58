#pragma once
// The command line of a companion command, read as Unix tools read theirs:
// long options "--name" and "--name=value" or "--name value", anywhere
// before "--"; everything after "--" is taken as it is.
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace droptune {

// What a companion command's line asks of it before any work.
enum class CommandAction { kRun, kHelp, kVersion, kUsageError };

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
  // A usage error first, then --help, then --version; else kRun.
  CommandAction action() const;
};

// Reads the arguments after the program's name. Stops at the first error.
ParsedArguments parseArguments(const std::vector<std::string>& arguments,
                               const std::vector<KnownOption>& known);

// Answers --help, --version and a usage error as Unix tools do, and gives
// the exit status then; nothing when the command is to run.
std::optional<int> answerBeforeRunning(CommandAction action, std::string_view command,
                                       const char* help, const std::string& error,
                                       std::ostream& out, std::ostream& err);

}  // namespace droptune
