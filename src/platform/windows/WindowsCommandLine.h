#pragma once
// The command tail of a Windows process: what follows the program's name in
// the command line, exactly as the caller wrote it, quotes and all, as a DOS
// program sees its tail. The C runtime's quoting rules are not applied.
#include <string_view>

#include "platform/CommandLine.h"

namespace droptune::windows {

// The tail of `commandLine` (as GetCommandLineW gives it) in CP437. The
// program's name ends at its closing quote when it starts with one, else at
// the first blank or tab; the blanks and tabs that follow it are dropped.
CommandTail commandTailOf(std::wstring_view commandLine);

// The tail of this process's own command line.
CommandTail processCommandTail();

}  // namespace droptune::windows
