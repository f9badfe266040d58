// droptune-door.exe: rewrites a drop file as droptune.exe does, with nothing
// on the caller's screen, logs one line, then starts the door with the rest
// of its command line exactly as typed after "--", waits for it and gives
// its exit code; with --give-back it gives the BBS its own text back first.
#include <windows.h>

#include <iostream>
#include <string>

#include "console/TextScreen.h"
#include "door/DoorCommand.h"
#include "door/DoorInvocation.h"
#include "platform/DetachedDisplay.h"
#include "platform/windows/CompanionArguments.h"
#include "platform/windows/ConsoleControl.h"
#include "platform/windows/WindowsDoorHost.h"
#include "platform/windows/WindowsEnvironment.h"
#include "platform/windows/WindowsFileSystem.h"
#include "platform/windows/WindowsTickClock.h"

int main() {
  using droptune::DoorInvocation;
  const auto arguments = droptune::windows::CompanionArguments::ofThisProcess();
  DoorInvocation invocation = DoorInvocation::parse(arguments.bytes);
  // The door's own arguments go on as typed, whatever their characters.
  const auto ownArguments = static_cast<int>(arguments.bytes.size() - invocation.door.size());
  if (invocation.action == droptune::CommandAction::kRun && arguments.firstOutsideCp437 >= 0 &&
      arguments.firstOutsideCp437 < ownArguments) {
    invocation.action = droptune::CommandAction::kUsageError;
    invocation.error = "an argument holds a character outside code page 437";
  }
  if (const auto answered =
          droptune::answerBeforeRunning(invocation.action, "droptune-door", DoorInvocation::help(),
                                        invocation.error, std::cout, std::cerr)) {
    return *answered;
  }
  const std::wstring line = ::GetCommandLineW();
  const std::size_t door = ownArguments + 1 < static_cast<int>(arguments.split.size())
                               ? arguments.split[static_cast<std::size_t>(ownArguments) + 1].start
                               : line.size();
  droptune::windows::WindowsDoorHost host(line.substr(door));
  droptune::DoorDecision decision;
  {
    // Only for the conversion: the door gets Ctrl+C from the console itself.
    droptune::windows::ConsoleControl interrupts;
    droptune::windows::WindowsFileSystem files(interrupts);
    droptune::DetachedDisplay display;
    droptune::windows::WindowsTickClock clock;
    droptune::TextScreen screen(display, clock);
    droptune::windows::WindowsEnvironment environment;
    droptune::DoorCommand command(files, interrupts, screen, host);
    command.useEnvironment(environment, '\\');
    decision = command.run(invocation);
    for (const std::string& name : files.sideFilesSeen()) {
      host.appendLog("", "droptune-door: " + name +
                             " was left by an older version and may hold an earlier drop file;"
                             " it is kept\n");
    }
  }
  if (!decision.startDoor) return decision.status;
  if (!decision.waitForDoor) return droptune::DoorCommand::startDoor(host, invocation, decision);
  const droptune::DoorEnd end = host.runProgram(decision.program);
  {
    droptune::windows::ConsoleControl interrupts;
    droptune::windows::WindowsFileSystem files(interrupts);
    droptune::DetachedDisplay display;
    droptune::windows::WindowsTickClock clock;
    droptune::TextScreen screen(display, clock);
    droptune::DoorCommand command(files, interrupts, screen, host);
    // The door's name goes first, with what the door wrote through it.
    command.afterDoor(invocation, decision);
    if (invocation.giveBack) command.giveBack(invocation, decision, end);
  }
  return end.status;
}
