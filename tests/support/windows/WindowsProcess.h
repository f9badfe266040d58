#pragma once
// Starts a program with an exact command line through CreateProcessW, as a
// Windows caller does, so the child's GetCommandLineW is that line. Standard
// input is the NUL device; standard output and standard error are gathered.
#include <string>

#include "support/ChildProcess.h"

namespace droptune::testing {

struct WindowsLaunch {
  std::wstring commandLine;       // as the child receives it
  std::string directory;          // working directory; "" keeps ours
  bool outputReaderGone = false;  // standard output a pipe nobody reads
};

// The droptune binary under test as a full Windows path.
std::wstring droptuneBinaryPath();
// `"<binary>"` followed by `tail` exactly as given.
std::wstring droptuneCommandLine(const std::wstring& tail);

ChildResult launch(const WindowsLaunch& options);

}  // namespace droptune::testing
