#include "door/DoorInvocation.h"

#include <utility>

#include "companion/ArgumentParser.h"

namespace droptune {
namespace {

DoorInvocation usageError(std::string error) {
  DoorInvocation invocation;
  invocation.action = CommandAction::kUsageError;
  invocation.error = std::move(error);
  return invocation;
}

}  // namespace

DoorInvocation DoorInvocation::parse(const std::vector<std::string>& arguments) {
  const ParsedArguments parsed = parseArguments(arguments, {{"rules", true},
                                                            {"log", true},
                                                            {"keep-going", false},
                                                            {"keep", true},
                                                            {"give-back", false},
                                                            {"help", false},
                                                            {"version", false}});
  if (!parsed.error.empty()) return usageError(parsed.error);
  DoorInvocation invocation;
  invocation.action = parsed.action();
  if (invocation.action != CommandAction::kRun) return invocation;
  if (parsed.operands.empty()) return usageError("no drop file given");
  if (parsed.operands.size() > 1) {
    return usageError("one drop file only, then '--' and the door: '" + parsed.operands[1] +
                      "' is one too many");
  }
  if (!parsed.separator) return usageError("no '--' between the drop file and the door");
  if (parsed.afterSeparator.empty()) return usageError("no door after '--'");
  invocation.rules = parsed.value("rules");
  invocation.log = parsed.value("log");
  invocation.keepGoing = parsed.has("keep-going");
  invocation.giveBack = parsed.has("give-back");
  if (parsed.has("keep")) {
    const std::string wrong = invocation.keep.parse(parsed.value("keep"));
    if (!wrong.empty()) return usageError("--keep: " + wrong);
  }
  invocation.dropFile = parsed.operands[0];
  invocation.door = parsed.afterSeparator;
  return invocation;
}

const char* DoorInvocation::help() {
  return "Usage: droptune-door [OPTION]... DROPFILE -- DOOR [ARGUMENT]...\n"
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
         "                 line droptune changed and the door did not, in its own layout\n"
         "  --help         show this help and exit\n"
         "  --version      show the version and exit\n"
         "\n"
         "Exit status: the door's; droptune's status when the drop file could not be\n"
         "rewritten and the door was not started; 2 for a usage error; 126 or 127 when\n"
         "the door cannot be started.\n";
}

}  // namespace droptune
