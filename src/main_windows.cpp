// Builds the Windows host objects, runs the program once and returns its status.
#include <windows.h>

#include <string>

#include "console/TextScreen.h"
#include "conversion/RunSequence.h"
#include "platform/windows/ConsoleControl.h"
#include "platform/windows/ConsoleDisplay.h"
#include "platform/windows/ConsoleOutput.h"
#include "platform/windows/WindowsCommandLine.h"
#include "platform/windows/WindowsFileSystem.h"
#include "platform/windows/WindowsTickClock.h"

int main() {
  droptune::windows::ConsoleControl interrupts;
  droptune::windows::WindowsFileSystem files(interrupts);
  droptune::windows::ConsoleOutput console(STD_OUTPUT_HANDLE);
  droptune::windows::ConsoleOutput errors(STD_ERROR_HANDLE);
  droptune::windows::ConsoleDisplay display(interrupts);
  droptune::windows::WindowsTickClock clock;
  droptune::TextScreen screen(display, clock);
  droptune::RunSequence run(files, interrupts, console, errors, screen);
  const int status = run.runCommand(droptune::windows::processCommandTail());
  // An older version could leave the old drop file under a side name; it is
  // the sysop's to look at, so it is named, not removed.
  for (const std::string& name : files.sideFilesSeen()) {
    errors.write(files.reportText("droptune: " + name +
                                  " was left by an older version and may hold an earlier drop "
                                  "file; it is kept\n"));
  }
  return status;
}
