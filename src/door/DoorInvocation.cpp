/*
 * Turns the arguments of droptune-door into a filled DoorInvocation, or into one that holds only a
 * usage error. The checks run in order and the first one that fails ends the parse, so a caller
 * has to look at `action` before it uses the other fields. The conversion options are not spelled
 * out here: ConversionArguments supplies their names for the parser, reads their values and adds
 * its own part to the help text.
 */
#include "door/DoorInvocation.h"

#include <string>
#include <utility>

#include "companion/ArgumentParser.h"
#include "companion/ConversionArguments.h"

namespace droptune {
namespace {

// Starts from a fresh invocation, so nothing read before the error reaches the caller: every field
// but `action` and `error` has its default.
DoorInvocation usageError(std::string error) {
  DoorInvocation invocation;
  invocation.action = CommandAction::kUsageError;
  invocation.error = std::move(error);
  return invocation;
}

}  // namespace

DoorInvocation DoorInvocation::parse(const std::vector<std::string>& arguments) {
  // The flag says whether the option takes a value; parse reads those with value() and the others
  // with has(). An option added here also needs its line in help().
  std::vector<KnownOption> known = {
      {"rules", true},      {"log", true},   {"keep-going", false}, {"keep", true},
      {"give-back", false}, {"save", true},  {"save-keep", true},   {"save-mask", false},
      {"say", true},        {"help", false}, {"version", false}};
  for (const KnownOption& option : ConversionArguments::known()) known.push_back(option);
  const ParsedArguments parsed = parseArguments(arguments, known);
  if (!parsed.error.empty()) return usageError(parsed.error);
  DoorInvocation invocation;
  invocation.action = parsed.action();
  // Anything but a run returns before the operands are checked, so --help works without a drop
  // file or a door.
  if (invocation.action != CommandAction::kRun) return invocation;
  if (parsed.operands.empty()) return usageError("no drop file given");
  if (parsed.operands.size() > 1) {
    return usageError("one drop file only, then '--' and the door: '" + parsed.operands[1] +
                      "' is one too many");
  }
  // Tested apart from the empty list below, so "DOOR.SYS" and "DOOR.SYS --" get different
  // messages.
  if (!parsed.separator) return usageError("no '--' between the drop file and the door");
  if (parsed.afterSeparator.empty()) return usageError("no door after '--'");
  invocation.rules = parsed.value("rules");
  invocation.log = parsed.value("log");
  invocation.keepGoing = parsed.has("keep-going");
  invocation.giveBack = parsed.has("give-back");
  // An empty TEXT still sets `say`, which keeps it apart from no --say at all.
  if (parsed.has("say")) invocation.say = parsed.value("say");
  // Every --keep adds its lines, as every --cap adds a cap: a second list
  // must not undo the first without a word.
  for (const auto& [name, value] : parsed.options) {
    if (name != "keep") continue;
    LineSet lines;
    // The set gives back its complaint as text, "" when the list was read.
    const std::string wrong = lines.parse(value);
    if (!wrong.empty()) return usageError("--keep: " + wrong);
    invocation.keep.add(lines);
  }
  invocation.dropFile = parsed.operands[0];
  invocation.door = parsed.afterSeparator;
  if (std::string error = ConversionArguments::read(parsed, invocation.options); !error.empty()) {
    return usageError(error);
  }
  invocation.save = parsed.value("save");
  invocation.saveMask = parsed.has("save-mask");
  if (parsed.has("save-keep")) {
    const std::string keep = parsed.value("save-keep");
    // Four digits at most keep std::stoi from throwing, on letters as on a number too large.
    // "0020" gives 20, "10000" is refused for its length, and "0000" passes here but fails the
    // test for zero.
    const bool digits = !keep.empty() && keep.size() <= 4 &&
                        keep.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoi(keep) == 0) {
      return usageError("--save-keep wants a number of runs from 1 to 9999, not '" + keep + "'");
    }
    invocation.saveKeep = std::stoi(keep);
  }
  // Tests the value of --save, not its presence, so an empty DIR counts as no --save.
  if ((invocation.saveMask || parsed.has("save-keep")) && invocation.save.empty()) {
    return usageError("--save-mask and --save-keep need --save DIR");
  }
  return invocation;
}

const char* DoorInvocation::help() {
  // Static, because the pointer returned must outlive the call; the text is put together once, on
  // the first call.
  static const std::string text =
      std::string(
          "Usage: droptune-door [OPTION]... DROPFILE -- DOOR [ARGUMENT]...\n"
          "Rewrite the drop file DROPFILE as droptune does, showing nothing, then run\n"
          "DOOR with its arguments. DROPFILE may also be a node directory: its DOOR.SYS.\n"
          "\n"
          "  --rules FILE   rule file (default: DOORSYS.CFG in the current directory)\n"
          "  --log FILE     append the run's log line to FILE (default: standard error)\n"
          "  --keep-going   run the door also when the drop file could not be rewritten\n"
          "                 (it is then exactly as the BBS wrote it)\n"
          "  --keep LINES   leave these lines as the BBS wrote them, e.g. 23,33,34,36:\n"
          "                 no emptying, no \"0\", no capitals; their rules match as typed\n"
          "  --give-back    wait for the door, then give the BBS back its own text on every\n"
          "                 line droptune changed and the door did not, in its own layout\n") +
      ConversionArguments::help() +
      "  --save DIR     keep copies of each run in DIR: what the BBS wrote and what\n"
      "                 the door got, readable by their owner only\n"
      "  --save-mask    blank line 14 (the password) in those copies\n"
      "  --save-keep N  keep the last N runs (default: 20)\n"
      "  --say TEXT     write TEXT and a line end to the caller's terminal (standard\n"
      "                 output) when the door is not started\n"
      "  --help         show this help and exit\n"
      "  --version      show the version and exit\n"
      "\n"
      "Exit status: the door's (with --give-back, a door killed by a signal ends\n"
      "droptune-door by the same signal); droptune's status when the drop file could\n"
      "not be rewritten and the door was not started; 58 when --name is another\n"
      "file; 2 for a usage error; 126 or 127 when the door cannot be started.\n";
  return text.c_str();
}

}  // namespace droptune
