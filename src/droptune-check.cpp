// droptune-check: says what droptune would do to a drop file, writing
// nothing; its exit status is the one droptune would give.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "check/CheckCommand.h"
#include "check/CheckInvocation.h"
#include "check/CheckReport.h"
#include "platform/posix/MonotonicTickClock.h"
#include "platform/posix/PosixEnvironment.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/StandardDescriptors.h"

namespace {

// Colour only on a terminal that shows it, and never when NO_COLOR is set.
bool colourWanted() {
  const char* term = std::getenv("TERM");
  const char* noColour = std::getenv("NO_COLOR");
  return ::isatty(STDOUT_FILENO) && term != nullptr && std::strcmp(term, "dumb") != 0 &&
         (noColour == nullptr || *noColour == '\0');
}

std::string currentDirectory() {
  char* current = ::getcwd(nullptr, 0);
  if (current == nullptr) return "";
  std::string result = current;
  std::free(current);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  using droptune::CheckInvocation;
  const CheckInvocation invocation =
      CheckInvocation::parse(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto answered = droptune::answerBeforeRunning(invocation.action, "droptune-check",
                                                          CheckInvocation::help(), invocation.error,
                                                          std::cout, std::cerr)) {
    return *answered;
  }
  droptune::posix::StandardDescriptors standard;
  droptune::posix::PosixFileSystem files;
  droptune::posix::MonotonicTickClock clock;
  droptune::CheckReport report(std::cout, colourWanted());
  droptune::posix::PosixEnvironment environment;
  const droptune::RunSequence::FieldContext context{currentDirectory(), '/', &environment};
  const int status = droptune::CheckCommand(files, clock, context).run(invocation, report);
  std::cout << std::flush;
  return status;
}
