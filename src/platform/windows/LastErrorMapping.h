#pragma once
// How the host's GetLastError codes map onto the program's error numbers.

namespace droptune::windows {

// The error number for the system error code `code` (0 gives 0); codes the
// table does not name give 75.
int errorNumberFor(unsigned long code);

}  // namespace droptune::windows
