// The order of the replace's steps, on a fake of the calls it makes: what
// happens where the rename with POSIX semantics is refused (Windows before
// 10, FAT32, exFAT, SMB) cannot be shown on the disk under Wine, which
// refuses it everywhere, nor can a handle that blocks a move for a while.
#include "platform/windows/ReplacingMove.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Interrupts.h"

namespace droptune::windows {
namespace {

struct CountingInterrupts : Interrupts {
  int held = 0;
  void hold() override { ++held; }
  void allow() override { --held; }
  void watchTemporary(const std::string&) override {}
  void watchTerminal(TerminalHandle, std::string_view) override {}
};

// One name, its file "old" or "new"; each call is logged with what the
// name holds right after it, as a kill at that moment would leave it.
struct FakeSteps : ReplacingMove::Steps {
  bool targetReadOnly = false;
  unsigned long renameCode = ERROR_SUCCESS;
  std::vector<unsigned long> moveCodes;  // one per attempt; the last repeats
  bool held = false;
  std::string under = "old";
  unsigned long waited = 0;
  std::vector<std::string> log;
  CountingInterrupts* interrupts = nullptr;

  void note(const std::string& call) { log.push_back(call + ":" + under); }
  bool readOnly(const std::wstring&) override { return targetReadOnly; }
  unsigned long renameReplacing(const std::wstring&, const std::wstring&) override {
    if (renameCode == ERROR_SUCCESS) under = "new";
    note("rename");
    return renameCode;
  }
  void closeOwnHandles(const std::wstring&) override { note("close"); }
  unsigned long moveReplacing(const std::wstring&, const std::wstring&) override {
    const std::size_t attempt = std::min(moves++, moveCodes.size() - 1);
    const unsigned long code = moveCodes.empty() ? ERROR_SUCCESS : moveCodes[attempt];
    if (code == ERROR_SUCCESS) under = "new";
    note(interrupts->held > 0 ? "move(held)" : "move");
    return code;
  }
  bool heldElsewhere(const std::wstring&) override { return held; }
  void pause(unsigned long milliseconds) override { waited += milliseconds; }

  std::size_t moves = 0;
};

TEST(ReplacingMoveTest, TheNameHoldsTheOldOrTheNewFileAfterEveryStepOnAFake) {
  const unsigned long kBlocked = ERROR_SHARING_VIOLATION;
  struct Case {
    const char* what;
    bool readOnly;
    unsigned long rename;
    std::vector<unsigned long> moves;
    bool heldElsewhere;
    unsigned long result;
    std::vector<std::string> log;
    unsigned long waited;
  } cases[] = {
      {"POSIX rename done", false, 0, {}, false, 0, {"rename:new"}, 0},
      {"read-only target", true, 0, {}, false, ERROR_ACCESS_DENIED, {}, 0},
      {"refused as unknown (87)",
       false,
       ERROR_INVALID_PARAMETER,
       {0},
       false,
       0,
       {"rename:old", "close:old", "move(held):new"},
       0},
      {"refused as unknown (50)",
       false,
       ERROR_NOT_SUPPORTED,
       {0},
       false,
       0,
       {"rename:old", "close:old", "move(held):new"},
       0},
      {"blocked by the run's own handle (5)",
       false,
       ERROR_ACCESS_DENIED,
       {0},
       false,
       0,
       {"rename:old", "close:old", "move(held):new"},
       0},
      {"move blocked twice, then done",
       false,
       ERROR_INVALID_PARAMETER,
       {kBlocked, 5, 0},
       false,
       0,
       {"rename:old", "close:old", "move(held):old", "move(held):old", "move(held):new"},
       100},
      {"a rename that fails otherwise is not moved",
       false,
       ERROR_PATH_NOT_FOUND,
       {},
       false,
       ERROR_PATH_NOT_FOUND,
       {"rename:old"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingInterrupts interrupts;
    FakeSteps steps;
    steps.interrupts = &interrupts;
    steps.targetReadOnly = c.readOnly;
    steps.renameCode = c.rename;
    steps.moveCodes = c.moves;
    steps.held = c.heldElsewhere;
    ReplacingMove move(interrupts, steps);
    EXPECT_EQ(move.replace(L"NEW.TMP", L"DOOR.SYS"), c.result);
    EXPECT_EQ(steps.log, c.log);
    EXPECT_EQ(steps.waited, c.waited);
    EXPECT_EQ(interrupts.held, 0);
  }
}

// Still blocked after the second: the old file stays, and the refusal says
// whether another process holds it (70) or rights are missing (75).
TEST(ReplacingMoveTest, AMoveStillBlockedAfterASecondLeavesTheOldFileOnAFake) {
  for (const bool heldElsewhere : {true, false}) {
    SCOPED_TRACE(heldElsewhere);
    CountingInterrupts interrupts;
    FakeSteps steps;
    steps.interrupts = &interrupts;
    steps.renameCode = ERROR_INVALID_PARAMETER;
    steps.moveCodes = {ERROR_ACCESS_DENIED};
    steps.held = heldElsewhere;
    ReplacingMove move(interrupts, steps);
    EXPECT_EQ(move.replace(L"NEW.TMP", L"DOOR.SYS"),
              heldElsewhere ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED);
    EXPECT_EQ(steps.under, "old");
    EXPECT_EQ(steps.waited, static_cast<unsigned long>(ReplacingMove::kRetryMilliseconds));
    EXPECT_EQ(steps.log.size(), 2 + steps.moves);
  }
  // A POSIX rename blocked by another handle's sharing is tried again too.
  CountingInterrupts interrupts;
  FakeSteps steps;
  steps.interrupts = &interrupts;
  steps.renameCode = ERROR_SHARING_VIOLATION;
  ReplacingMove move(interrupts, steps);
  EXPECT_EQ(move.replace(L"NEW.TMP", L"DOOR.SYS"), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(steps.moves, 0u);
  EXPECT_EQ(steps.waited, static_cast<unsigned long>(ReplacingMove::kRetryMilliseconds));
  EXPECT_EQ(steps.under, "old");
}

}  // namespace
}  // namespace droptune::windows
