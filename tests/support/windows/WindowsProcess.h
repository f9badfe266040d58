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
  // Ended by TerminateProcess this long after its start, as Task Manager or
  // a BBS ending a door's processes ends it; -1 lets it run.
  int killAfterMilliseconds = -1;
  std::wstring program{};  // the program started; "" for droptune.exe
};

// The droptune binary under test as a full Windows path.
std::wstring droptuneBinaryPath();
// A binary the build names (DROPTUNE_DOOR_BINARY and the like) as a full
// Windows path.
std::wstring fullWindowsPath(const std::string& path);
// `"<binary>"` followed by `tail` exactly as given.
std::wstring droptuneCommandLine(const std::wstring& tail);

ChildResult launch(const WindowsLaunch& options);

}  // namespace droptune::testing
