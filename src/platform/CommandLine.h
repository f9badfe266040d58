#pragma once
// The command tail of a host that passes its arguments as a list: the
// arguments joined by single blanks, as a shell-less command line would read.
#include <string>

namespace droptune {

std::string commandTail(int argc, const char* const* argv);

}  // namespace droptune
