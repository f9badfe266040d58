/*
 * Compares the whole tail with a few fixed requests and returns the text to print, or nothing,
 * which leaves the tail to be run as a path.
 */
#include "conversion/TailAnswer.h"

namespace droptune {
namespace {

constexpr char kUsage[] =
    "Usage: droptune [PATH]\n"
    "Rewrite the BBS drop file PATH (default: DOOR.SYS in the current directory)\n"
    "in place by the rules of DOORSYS.CFG in the current directory, showing a\n"
    "banner and a progress row on the terminal.\n"
    "\n"
    "The whole command line after the program's name is the path, blanks and\n"
    "all; only a line of exactly --help or --version (or /? on Windows) is read\n"
    "as a request:\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 after a rewrite, 53 when the drop file or the rule file is\n"
    "missing, else the error number (see droptune(1)). droptune-check shows what\n"
    "a run would do; droptune-door runs droptune before a door.\n";

}  // namespace

std::optional<std::string> tailAnswer(const CommandTail& tail) {
  // Tested before any comparison, so a tail that CP437 cannot express gets no answer here and is
  // left for the run to refuse.
  if (!tail.representable) return std::nullopt;
  // With slashAsksForHelp false, "/?" falls through to the last return and counts as a path.
  if (tail.text == "--help" || (tail.slashAsksForHelp && tail.text == "/?")) return kUsage;
  // Adjacent literals are joined at compile time, so DROPTUNE_VERSION must be defined as a quoted
  // string.
  if (tail.text == "--version") return "droptune " DROPTUNE_VERSION "\n";
  return std::nullopt;
}

}  // namespace droptune
