// Builds the host objects, runs the program once and returns its status.
#include <unistd.h>

#include "console/TextScreen.h"
#include "conversion/RunSequence.h"
#include "platform/CommandLine.h"
#include "platform/posix/MonotonicTickClock.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/SignalGuard.h"
#include "platform/posix/StandardDescriptors.h"
#include "platform/posix/StandardOutput.h"
#include "platform/posix/TerminalDisplay.h"

int main(int argc, char** argv) {
  droptune::posix::StandardDescriptors standard;
  droptune::posix::SignalGuard signals(droptune::posix::SignalGuard::Ending::kProcessExits);
  droptune::posix::PosixFileSystem files;
  droptune::posix::StandardOutput console;
  droptune::posix::StandardOutput errors(STDERR_FILENO, false);
  droptune::posix::TerminalDisplay display(signals);
  droptune::posix::MonotonicTickClock clock;
  droptune::TextScreen screen(display, clock);
  droptune::RunSequence run(files, signals, console, errors, screen);
  return run.runCommand({droptune::commandTail(argc, argv)});
}
