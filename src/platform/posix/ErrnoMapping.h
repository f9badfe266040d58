#pragma once
// How the host's errno values map onto the program's error numbers.

namespace droptune::posix {

// The error number for `errnoValue`; `fileItselfMissing` tells an ENOENT for
// the named file (53) from one for a directory on its way (76).
int errorNumberFor(int errnoValue, bool fileItselfMissing = true);

}  // namespace droptune::posix
