// droptune-check.exe: says what droptune.exe would do to a drop file,
// writing nothing; its exit status is the one droptune.exe would give.
#include <iostream>
#include <string>

#include "check/CheckCommand.h"
#include "check/CheckInvocation.h"
#include "check/CheckReport.h"
#include "platform/windows/CompanionArguments.h"
#include "platform/windows/ConsoleControl.h"
#include "platform/windows/WindowsDoorHost.h"
#include "platform/windows/WindowsEnvironment.h"
#include "platform/windows/WindowsFileSystem.h"
#include "platform/windows/WindowsTickClock.h"

int main() {
  using droptune::CheckInvocation;
  const auto arguments = droptune::windows::CompanionArguments::ofThisProcess();
  CheckInvocation invocation = CheckInvocation::parse(arguments.bytes);
  if (invocation.action == droptune::CommandAction::kRun && arguments.firstOutsideCp437 >= 0) {
    invocation.action = droptune::CommandAction::kUsageError;
    invocation.error = "an argument holds a character outside code page 437";
  }
  if (const auto answered = droptune::answerBeforeRunning(invocation.action, "droptune-check",
                                                          CheckInvocation::help(), invocation.error,
                                                          std::cout, std::cerr)) {
    return *answered;
  }
  droptune::windows::ConsoleControl interrupts;
  droptune::windows::WindowsFileSystem files(interrupts);
  droptune::windows::WindowsTickClock clock;
  // No colour: a console without virtual-terminal processing would show
  // the sequences.
  droptune::CheckReport report(std::cout, false);
  droptune::windows::WindowsEnvironment environment;
  const droptune::RunSequence::FieldContext context{
      droptune::windows::WindowsDoorHost({}).currentDirectory(), '\\', &environment};
  const int status = droptune::CheckCommand(files, clock, context).run(invocation, report);
  std::cout << std::flush;
  return status;
}
