// droptune-door: rewrites a drop file as droptune does, with nothing on the
// caller's screen, logs one line, then becomes the door.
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
  droptune::DoorDecision decision;
  {
    // Only for the conversion: the door gets the signal handling we were given.
    droptune::posix::SignalGuard signals;
    droptune::posix::PosixFileSystem files;
    droptune::DetachedDisplay display;
    droptune::posix::MonotonicTickClock clock;
    droptune::TextScreen screen(display, clock);
    droptune::posix::PosixEnvironment environment;
    droptune::DoorCommand command(files, signals, screen, host);
    command.useEnvironment(environment);
    decision = command.run(invocation);
  }
  if (!decision.startDoor) return decision.status;
  return droptune::DoorCommand::startDoor(host, invocation, decision);
}
