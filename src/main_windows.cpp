// Builds the Windows host objects, runs the program once and returns its status.
#include <windows.h>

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
  return run.run(droptune::windows::processCommandTail());
}
