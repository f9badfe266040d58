#pragma once
// The command tail of a host that passes its arguments as a list: the
// arguments joined by single blanks, as a shell-less command line would read.
#include <string>

namespace droptune {

// The command tail as a host hands it to the run, in CP437. `representable`
// is false when the host's tail held a character CP437 has no form for: the
// run then refuses it as a name it cannot use.
// `slashAsksForHelp`: the host reads a tail of "/?" as a request for help,
// as DOS and Windows programs do.
struct CommandTail {
  std::string text;
  bool representable = true;
  bool slashAsksForHelp = false;
};

std::string commandTail(int argc, const char* const* argv);

}  // namespace droptune
