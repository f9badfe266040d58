#include "companion/ArgumentParser.h"

#include <ostream>

namespace droptune {
namespace {

const KnownOption* findOption(std::string_view name, const std::vector<KnownOption>& known) {
  for (const KnownOption& option : known) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

bool isOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

}  // namespace

bool ParsedArguments::has(std::string_view name) const {
  for (const auto& option : options) {
    if (option.first == name) return true;
  }
  return false;
}

std::string ParsedArguments::value(std::string_view name) const {
  std::string found;
  for (const auto& option : options) {
    if (option.first == name) found = option.second;
  }
  return found;
}

CommandAction ParsedArguments::action() const {
  if (!error.empty()) return CommandAction::kUsageError;
  if (has("help")) return CommandAction::kHelp;
  if (has("version")) return CommandAction::kVersion;
  return CommandAction::kRun;
}

std::optional<int> answerBeforeRunning(CommandAction action, std::string_view command,
                                       const char* help, const std::string& error,
                                       std::ostream& out, std::ostream& err) {
  switch (action) {
    case CommandAction::kHelp:
      out << help;
      return 0;
    case CommandAction::kVersion:
      out << command << " " DROPTUNE_VERSION "\n";
      return 0;
    case CommandAction::kUsageError:
      err << command << ": " << error << "\nTry '" << command << " --help' for more information.\n";
      return 2;
    case CommandAction::kRun:
      break;
  }
  return std::nullopt;
}

ParsedArguments parseArguments(const std::vector<std::string>& arguments,
                               const std::vector<KnownOption>& known) {
  ParsedArguments parsed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      parsed.separator = true;
      parsed.afterSeparator.assign(arguments.begin() + static_cast<long>(i) + 1, arguments.end());
      break;
    }
    if (!isOption(argument)) {
      parsed.operands.push_back(argument);
      continue;
    }
    if (argument[1] != '-') {
      parsed.error = "unknown option '" + argument + "'";
      break;
    }
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(2, equals == std::string::npos ? equals : equals - 2);
    const KnownOption* option = findOption(name, known);
    if (option == nullptr) {
      parsed.error = "unknown option '--" + name + "'";
      break;
    }
    if (!option->takesValue) {
      if (equals != std::string::npos) {
        parsed.error = "option '--" + name + "' takes no value";
        break;
      }
      parsed.options.emplace_back(name, "");
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    }
    if (value.empty()) {
      parsed.error = "option '--" + name + "' needs a value";
      break;
    }
    parsed.options.emplace_back(name, value);
  }
  return parsed;
}

}  // namespace droptune
