#pragma once
// A whole run of the program on in-memory fakes of every host service.
#include <string>

#include "console/TextScreen.h"
#include "conversion/RunSequence.h"
#include "support/FakeTickClock.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingDisplay.h"
#include "support/RecordingInterrupts.h"
#include "support/RecordingSink.h"

namespace droptune::testing {

struct InMemoryRun {
  MemoryFileSystem files;
  RecordingInterrupts interrupts{files};
  RecordingSink console;
  RecordingSink errors;
  RecordingDisplay display;
  FakeTickClock clock;
  TextScreen screen{display, clock};

  // Runs the program on `commandTail`; returns its exit status.
  int run(const std::string& commandTail = "") { return run(CommandTail{commandTail}); }
  int run(const CommandTail& commandTail) {
    return RunSequence(files, interrupts, console, errors, screen).run(commandTail);
  }
};

}  // namespace droptune::testing
