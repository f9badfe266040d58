#include "door/DoorCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/TextScreen.h"
#include "door/DoorInvocation.h"
#include "platform/DetachedDisplay.h"
#include "support/DropFileText.h"
#include "support/FakeDoorHost.h"
#include "support/FakeTickClock.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingInterrupts.h"

namespace droptune {
namespace {

// The log line goes through the filter droptune's own report lines go
// through: a UTF-8 CSI in a path is as harmless as a raw ESC.
TEST(DoorCommandTest, TheLogLineShowsEveryTerminalControlAsQuestionMark) {
  const std::string line =
      DoorCommand::logLine("T",
                           "/bbs/\xc2\x9b"
                           "2Jnode\x9b\x1b",
                           "DOOR.SYS\x7f", "/bbs/R\x1b", 0, {}, "door started: \xc2\x85x");
  EXPECT_EQ(line,
            "T droptune-door: /bbs/?2Jnode??: DOOR.SYS? converted (status 0), rules /bbs/R?; door "
            "started: ?x\n");
}

// A node with a drop file and rules, a door "door" found as /doors/door.
struct DoorBench {
  testing::MemoryFileSystem files;
  testing::RecordingInterrupts interrupts{files};
  DetachedDisplay display;
  testing::FakeTickClock clock;
  TextScreen screen{display, clock};
  testing::FakeDoorHost host;
  const std::string drop = testing::joinLines(testing::gapLines());

  DoorBench() {
    files.addDirectory("node1");
    files.addFile("node1/DOOR.SYS", drop);
    files.addFile("DOORSYS.CFG", "20\r\n*\r\nGR\r\n");
    host.programs["door"] = {"/doors/door", 0, ""};
  }

  DoorInvocation invocation(const std::string& door, bool keepGoing = false) const {
    DoorInvocation invocation;
    invocation.log = "door.log";
    invocation.dropFile = "node1";
    invocation.door = {door, "node1/DOOR.SYS"};
    invocation.keepGoing = keepGoing;
    return invocation;
  }

  DoorDecision run(const DoorInvocation& invocation) {
    return DoorCommand(files, interrupts, screen, host).run(invocation);
  }
};

TEST(DoorCommandTest, ConvertsThenStartsTheDoorItFoundFirst) {
  DoorBench bench;
  const DoorDecision decision = bench.run(bench.invocation("door"));
  EXPECT_TRUE(decision.startDoor);
  EXPECT_EQ(decision.program, "/doors/door");
  EXPECT_EQ(bench.host.looked, std::vector<std::string>{"door"});
  EXPECT_NE(bench.files.contents("node1/DOOR.SYS"), bench.drop);
  EXPECT_EQ(bench.host.logs["door.log"],
            "T droptune-door: /bbs/node1: DOOR.SYS converted (status 0), rules /bbs/DOORSYS.CFG; "
            "door started: door\n");
  EXPECT_EQ(bench.host.logs.count(""), 0u);
}

// Where no lock can be had the door still starts, and the log says why the
// drop file was open to other writers meanwhile.
TEST(DoorCommandTest, ARunWithoutALockSaysSoInTheLog) {
  DoorBench bench;
  bench.files.withoutLocks();
  const DoorDecision decision = bench.run(bench.invocation("door"));
  EXPECT_TRUE(decision.startDoor);
  EXPECT_EQ(bench.host.logs["door.log"],
            "T droptune-door: /bbs/node1: DOOR.SYS converted (status 0), rules /bbs/DOORSYS.CFG; "
            "door started: door; warning: node1/DOOR.SYS was not locked: its file system keeps "
            "no locks, so nothing kept other programs out while it was converted\n");
}

// A door that cannot start is found before anything is read: the BBS gets
// its drop file back as it wrote it, unless told to go on.
TEST(DoorCommandTest, ADoorThatCannotStartLeavesTheDropFileAsWritten) {
  for (const bool keepGoing : {false, true}) {
    SCOPED_TRACE(keepGoing ? "--keep-going" : "alone");
    DoorBench bench;
    bench.host.programs["locked"] = {"", 126, "Permission denied"};
    const DoorDecision decision = bench.run(bench.invocation("locked", keepGoing));
    EXPECT_FALSE(decision.startDoor);
    EXPECT_EQ(decision.status, 126);
    if (keepGoing) {
      EXPECT_NE(bench.files.contents("node1/DOOR.SYS"), bench.drop);
      EXPECT_EQ(bench.host.logs["door.log"],
                "T droptune-door: /bbs/node1: DOOR.SYS converted (status 0), rules "
                "/bbs/DOORSYS.CFG; door not started: locked: Permission denied\n");
    } else {
      EXPECT_EQ(bench.files.contents("node1/DOOR.SYS"), bench.drop);
      for (const testing::Call& call : bench.files.history()) {
        EXPECT_NE(call.op, testing::Op::kOpenForReading) << "nothing read: " << call.path;
      }
      EXPECT_EQ(bench.host.logs["door.log"],
                "T droptune-door: /bbs/node1: DOOR.SYS left as the BBS wrote it; door not "
                "started: locked: Permission denied\n");
    }
  }
}

// Found, then refused at the start (a program still being written is
// busy): the log says the door was not started after all, and the name on
// standard error is filtered as the log is.
TEST(DoorCommandTest, AStartThatFailsAfterTheLookupIsLoggedAsNotStarted) {
  DoorBench bench;
  bench.host.programs["door\xc2\x9b"] = {"/doors/door\xc2\x9b", 0, ""};
  const DoorInvocation invocation = bench.invocation("door\xc2\x9b");
  const DoorDecision decision = bench.run(invocation);
  ASSERT_TRUE(decision.startDoor);
  EXPECT_EQ(DoorCommand::startDoor(bench.host, invocation, decision), 126);
  EXPECT_EQ(bench.host.started, std::vector<std::string>{"/doors/door\xc2\x9b"});
  EXPECT_EQ(bench.host.startedWith, invocation.door);
  EXPECT_EQ(bench.host.logs["door.log"],
            "T droptune-door: /bbs/node1: DOOR.SYS converted (status 0), rules /bbs/DOORSYS.CFG; "
            "door started: door?\n"
            "T droptune-door: /bbs/node1: DOOR.SYS converted (status 0), rules /bbs/DOORSYS.CFG; "
            "door not started: door?: Text file busy\n");
  EXPECT_EQ(bench.host.logs[""], "droptune-door: /doors/door?: Text file busy\n");
}

TEST(DoorCommandTest, ALogThatRefusesTheLineSendsItToStandardErrorWithWhy) {
  DoorBench bench;
  bench.host.refusedLogs["door.log"] = "not a regular file or a terminal";
  bench.run(bench.invocation("door"));
  EXPECT_EQ(bench.host.logs[""],
            "droptune-door: door.log: not a regular file or a terminal\n"
            "T droptune-door: /bbs/node1: DOOR.SYS converted (status 0), rules /bbs/DOORSYS.CFG; "
            "door started: door\n");
}

// Each way the door is not started tells the caller, once; a door that
// starts tells nothing.
TEST(DoorCommandTest, SayTellsTheCallerOnEveryWayTheDoorIsNotStarted) {
  const struct {
    const char* name;
    const char* door;
    const char* rules;  // nullptr: none
    bool startFails;
    const char* told;
  } cases[] = {
      {"door not found", "gone", "", false, "Closed.\r\n"},
      {"not converted", "door", nullptr, false, "Closed.\r\n"},
      {"start refused", "door", "", true, "Closed.\r\n"},
      {"door started", "door", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorBench bench;
    if (c.rules == nullptr) bench.files.remove("DOORSYS.CFG");
    DoorInvocation invocation = bench.invocation(c.door);
    invocation.say = "Closed.";
    const DoorDecision decision = bench.run(invocation);
    if (c.startFails) DoorCommand::startDoor(bench.host, invocation, decision);
    EXPECT_EQ(bench.host.told, c.told);
  }
  DoorBench quiet;
  quiet.run(quiet.invocation("gone"));
  EXPECT_EQ(quiet.host.told, "");
}

// The rule file is named as the run reads it, by the current directory.
TEST(DoorCommandTest, TheLogNamesTheRuleFileTheRunReads) {
  DoorBench bench;
  bench.host.directory = "/bbs/doors/trade";
  bench.files.addDirectory("rules");
  bench.files.addFile("rules/OWN.CFG", "");
  DoorInvocation invocation = bench.invocation("door");
  invocation.rules = "rules/OWN.CFG";
  bench.run(invocation);
  EXPECT_EQ(bench.host.logs["door.log"],
            "T droptune-door: /bbs/doors/trade/node1: DOOR.SYS converted (status 0), rules "
            "/bbs/doors/trade/rules/OWN.CFG; door started: door\n");
}

}  // namespace
}  // namespace droptune
