// DoorCommand::giveBack on the in-memory file system: what the BBS finds
// after a door, how it is written and what the log says, without a process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/TextScreen.h"
#include "door/DoorCommand.h"
#include "door/DoorInvocation.h"
#include "platform/DetachedDisplay.h"
#include "support/DropFileText.h"
#include "support/FakeDoorHost.h"
#include "support/FakeTickClock.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingInterrupts.h"

namespace droptune {
namespace {

using testing::Op;

// The BBS's file: small letters, flags on line 23, the last line in a bare LF.
std::string bbsFile() {
  std::vector<std::string> lines = testing::gapLines();
  lines[22] = "flags ABC";
  std::string bytes = testing::joinLines(lines);
  bytes.replace(bytes.size() - 2, 2, "\n");
  return bytes;
}

struct GiveBackBench {
  testing::MemoryFileSystem files;
  testing::RecordingInterrupts interrupts{files};
  DetachedDisplay display;
  testing::FakeTickClock clock;
  TextScreen screen{display, clock};
  testing::FakeDoorHost host;
  DoorInvocation invocation;

  GiveBackBench() {
    files.addDirectory("node1");
    files.addFile("node1/DOOR.SYS", bbsFile());
    files.addFile("DOORSYS.CFG", "15\r\n*\r\n100\r\n");
    host.programs["door"] = {"/doors/door", 0, ""};
    invocation.log = "door.log";
    invocation.dropFile = "node1";
    invocation.door = {"door"};
    invocation.giveBack = true;
  }

  DoorDecision run() { return DoorCommand(files, interrupts, screen, host).run(invocation); }
  void giveBack(const DoorDecision& decision, const DoorEnd& end) {
    DoorCommand(files, interrupts, screen, host).giveBack(invocation, decision, end);
  }
  // The last log line.
  std::string lastLog() {
    std::string log = host.logs["door.log"];
    log.pop_back();
    return log.substr(log.rfind('\n') + 1);
  }
};

TEST(DoorCommandGiveBackTest, TheBbsGetsItsOwnBytesWithTheDoorsChangeThroughAReplacement) {
  GiveBackBench bench;
  const DoorDecision decision = bench.run();
  ASSERT_TRUE(decision.startDoor);
  ASSERT_NE(decision.giveBack, nullptr);
  // The door changes line 42 of what droptune wrote.
  std::string written = bench.files.contents("node1/DOOR.SYS");
  const std::size_t at = written.find("L42\r\n");
  ASSERT_NE(at, std::string::npos);
  written.replace(at, 3, "Door's 42");
  bench.files.replace("node1/DOOR.SYS", written);
  const int renamesBefore = bench.files.count(Op::kRename);

  bench.giveBack(decision, DoorEnd{3, 0});
  std::string expected = bbsFile();
  expected.replace(expected.find("L42\r\n"), 3, "Door's 42");
  EXPECT_EQ(bench.files.contents("node1/DOOR.SYS"), expected);
  EXPECT_EQ(bench.files.count(Op::kRename), renamesBefore + 1);  // a new file put in its place
  EXPECT_EQ(bench.files.openCount(), 0);
  EXPECT_FALSE(bench.files.lockHeld("node1/DOOR.SYS"));
  // gapLines' lines 26 to 52 are capitals already: droptune changed 15, 23 and 24.
  EXPECT_EQ(bench.lastLog(),
            "T droptune-door: /bbs/node1: DOOR.SYS given back (door ended with status 3): the "
            "BBS's own text on lines 15, 23, 24; the door's changes kept on line 42");
}

TEST(DoorCommandGiveBackTest, AWriteBackThatFailsLeavesTheDoorsFileAndSaysWhy) {
  GiveBackBench bench;
  const DoorDecision decision = bench.run();
  const std::string doorsFile = bench.files.contents("node1/DOOR.SYS");
  bench.files.failNext(Op::kRename, 28);  // ENOSPC
  bench.files.failNext(Op::kGiveName, 28);
  bench.files.failNext(Op::kCreateUnnamed, 28);
  bench.files.failNext(Op::kCreateExclusive, 28);
  bench.giveBack(decision, DoorEnd{0, 15});
  EXPECT_EQ(bench.files.contents("node1/DOOR.SYS"), doorsFile);
  EXPECT_EQ(bench.files.openCount(), 0);
  EXPECT_NE(bench.lastLog().find("DOOR.SYS not given back (door ended by signal 15): "),
            std::string::npos)
      << bench.lastLog();
  EXPECT_NE(bench.lastLog().find("; left as the door left it"), std::string::npos);
}

// Whoever may write the node folder has the whole door's run to put a link
// there; the write-back must not give the link's target the drop file. A
// link the BBS made itself is followed, as the run followed it.
TEST(DoorCommandGiveBackTest, OnlyALinkThatWasThereWhenTheRunReadTheFileIsFollowed) {
  const std::string secret = "root:x:0:0\n";
  {
    GiveBackBench bench;
    const DoorDecision decision = bench.run();
    ASSERT_NE(decision.giveBack, nullptr);
    bench.files.addFile("node1/shadow", secret, 0600);
    bench.files.addLink("node1/DOOR.SYS", "shadow");
    bench.giveBack(decision, DoorEnd{0, 0});
    EXPECT_EQ(bench.files.contents("node1/shadow"), secret);
    EXPECT_EQ(bench.files.openCount(), 0);
    EXPECT_NE(bench.lastLog().find("DOOR.SYS not given back (door ended with status 0): "
                                   "node1/DOOR.SYS: a symbolic link now stands in its place"),
              std::string::npos)
        << bench.lastLog();
  }
  {
    GiveBackBench bench;
    bench.files.addFile("node1/node1.sys", bbsFile());
    bench.files.addLink("node1/DOOR.SYS", "node1.sys");
    const DoorDecision decision = bench.run();
    ASSERT_NE(decision.giveBack, nullptr);
    bench.giveBack(decision, DoorEnd{0, 0});
    EXPECT_EQ(bench.files.contents("node1/node1.sys"), bbsFile());
    EXPECT_NE(bench.lastLog().find("DOOR.SYS given back (door ended with status 0)"),
              std::string::npos)
        << bench.lastLog();
  }
}

// A 31-line file: what the door wrote past it has no line to go back to.
TEST(DoorCommandGiveBackTest, TheDoorsLinesPastTheBbssFileAreNamedLeftOut) {
  const struct {
    std::vector<int> changed;
    std::string said;
  } cases[] = {
      {{42}, "; the door's line 42 left out: the BBS's file has no such line"},
      {{40, 42}, "; the door's lines 40, 42 left out: the BBS's file has no such lines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    GiveBackBench bench;
    std::vector<std::string> lines = testing::gapLines();
    lines.resize(31);
    bench.files.addFile("node1/DOOR.SYS", testing::joinLines(lines));
    const DoorDecision decision = bench.run();
    ASSERT_NE(decision.giveBack, nullptr);
    std::string written = bench.files.contents("node1/DOOR.SYS");
    for (const int line : c.changed) {
      std::size_t at = 0;
      for (int k = 1; k < line; ++k) at = written.find("\r\n", at) + 2;
      written.insert(at, "door");
    }
    bench.files.replace("node1/DOOR.SYS", written);
    bench.giveBack(decision, DoorEnd{0, 0});
    EXPECT_EQ(bench.files.contents("node1/DOOR.SYS"), testing::joinLines(lines));
    const std::string log = bench.lastLog();
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), c.said.size())), c.said) << log;
  }
}

// With --keep-going on a file droptune could not convert, the BBS's file is
// the one the door had: nothing to give back, nothing written.
TEST(DoorCommandGiveBackTest, NothingIsGivenBackWhenDroptuneWroteNothing) {
  GiveBackBench bench;
  bench.files.addFile("DOORSYS.CFG", "60\r\n*\r\nx\r\n");  // error 9
  bench.invocation.keepGoing = true;
  const DoorDecision decision = bench.run();
  ASSERT_TRUE(decision.startDoor);
  EXPECT_EQ(decision.giveBack, nullptr);
  const int callsBefore = bench.files.callCount();
  bench.giveBack(decision, DoorEnd{0, 0});
  EXPECT_EQ(bench.files.callCount(), callsBefore);
  EXPECT_EQ(bench.files.contents("node1/DOOR.SYS"), bbsFile());
  EXPECT_NE(bench.lastLog().find("not given back (door ended with status 0): droptune did not "
                                 "write it"),
            std::string::npos)
      << bench.lastLog();
}

}  // namespace
}  // namespace droptune
