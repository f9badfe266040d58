// droptune-door: rewrites a drop file as droptune does, with nothing on the
// caller's screen, logs one line, then becomes the door; with --give-back it
// waits for the door instead, gives the BBS its own text back and ends as
// the door ended.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "console/TextScreen.h"
#include "door/DoorCommand.h"
#include "door/DoorInvocation.h"
#include "platform/DetachedDisplay.h"
#include "platform/posix/MonotonicTickClock.h"
#include "platform/posix/PosixDoorHost.h"
#include "platform/posix/PosixEnvironment.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/SignalGuard.h"
#include "platform/posix/StandardDescriptors.h"

int main(int argc, char** argv) {
  using droptune::DoorInvocation;
  const DoorInvocation invocation =
      DoorInvocation::parse(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto answered =
          droptune::answerBeforeRunning(invocation.action, "droptune-door", DoorInvocation::help(),
                                        invocation.error, std::cout, std::cerr)) {
    return *answered;
  }
  // Before any file is opened; the door gets the descriptors as they are then.
  droptune::posix::StandardDescriptors standard;
  droptune::posix::PosixDoorHost host;
  droptune::posix::PosixFileSystem files;
  droptune::DetachedDisplay display;
  droptune::posix::MonotonicTickClock clock;
  droptune::TextScreen screen(display, clock);
  droptune::DoorDecision decision;
  {
    // Only for the conversion: the door gets the signal handling we were given.
    droptune::posix::SignalGuard signals;
    droptune::posix::PosixEnvironment environment;
    droptune::DoorCommand command(files, signals, screen, host);
    command.useEnvironment(environment);
    decision = command.run(invocation);
  }
  if (!decision.startDoor) return decision.status;
  if (!decision.waitForDoor) return droptune::DoorCommand::startDoor(host, invocation, decision);
  const droptune::DoorEnd end =
      droptune::posix::PosixDoorHost::runProgram(decision.program, invocation.door);
  if (!end.started) {
    droptune::DoorCommand::notStarted(host, invocation, decision,
                                      {decision.program, end.status, end.cause});
  }
  {
    droptune::posix::SignalGuard signals;
    droptune::DoorCommand command(files, signals, screen, host);
    // The door's name goes first, with what the door wrote through it.
    command.afterDoor(invocation, decision);
    if (invocation.giveBack) command.giveBack(invocation, decision, end);
  }
  return droptune::posix::PosixDoorHost::endAs(end);
}
