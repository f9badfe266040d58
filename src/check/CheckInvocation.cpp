/*
 * Turns the argument words into a CheckInvocation and holds the help text. Parsing has two stages:
 * parseArguments sorts the words against one table of known options, then the values are read,
 * conversion options first and --keep after them. The first value that cannot be read ends the
 * parse with kUsageError and a message in error, so a caller must look at action before it uses
 * the other fields.
 */
#include "check/CheckInvocation.h"

#include "companion/ArgumentParser.h"
#include "companion/ConversionArguments.h"

namespace droptune {

CheckInvocation CheckInvocation::parse(const std::vector<std::string>& arguments) {
  // The flag tells whether the option takes a value, as --rules FILE does and --strict does not.
  std::vector<KnownOption> known = {
      {"rules", true}, {"strict", false}, {"keep", true}, {"help", false}, {"version", false}};
  for (const KnownOption& option : ConversionArguments::known()) known.push_back(option);
  const ParsedArguments parsed = parseArguments(arguments, known);
  CheckInvocation invocation;
  invocation.action = parsed.action();
  invocation.error = parsed.error;
  // Help, version and usage errors leave here with only action and error set; the rest keeps its
  // defaults.
  if (invocation.action != CommandAction::kRun) return invocation;
  invocation.error = ConversionArguments::read(parsed, invocation.options);
  if (!invocation.error.empty()) {
    invocation.action = CommandAction::kUsageError;
    return invocation;
  }
  invocation.rules = parsed.value("rules");
  invocation.strict = parsed.has("strict");
  // Every --keep adds its lines, as droptune-door reads them.
  for (const auto& [name, value] : parsed.options) {
    if (name != "keep") continue;
    LineSet lines;
    const std::string wrong = lines.parse(value);
    if (!wrong.empty()) {
      invocation.action = CommandAction::kUsageError;
      invocation.error = "--keep: " + wrong;
      return invocation;
    }
    invocation.keep.add(lines);
  }
  // Words before and after the separator form one path, in that order: MY and DOOR.SYS give "MY
  // DOOR.SYS", and no words leave it "".
  std::vector<std::string> words = parsed.operands;
  words.insert(words.end(), parsed.afterSeparator.begin(), parsed.afterSeparator.end());
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) invocation.path += ' ';
    invocation.path += words[i];
  }
  return invocation;
}

// The text is put together on the first call and stays in a static string, so the returned pointer
// remains valid and must not be freed.
const char* CheckInvocation::help() {
  static const std::string text =
      std::string(
          "Usage: droptune-check [OPTION]... [PATH]\n"
          "Show what droptune would do to the drop file PATH (default: DOOR.SYS), without\n"
          "writing anything: the file's format and anchor, every rule and its outcome,\n"
          "warnings for rule-file mistakes, and every line that would change.\n"
          "\n"
          "  --rules FILE   rule file (default: DOORSYS.CFG in the current directory)\n") +
      "  --strict       exit with status 1 after the report when it gave a warning\n"
      "                 and droptune would exit with 0\n"
      "  --keep LINES   leave these lines as the BBS wrote them, e.g. 23,33,34,36:\n"
      "                 no emptying, no \"0\", no capitals; their rules match as typed\n" +
      ConversionArguments::help() +
      "  --help         show this help and exit\n"
      "  --version      show the version and exit\n"
      "\n"
      "Exit status: the one droptune would give on these files (0, 53, or the\n"
      "error number); 1 with --strict for a warning; 2 for a usage error.\n";
  return text.c_str();
}

}  // namespace droptune
