/*
 * Runs the door command with --name against an in-memory file system and checks how a second name
 * for the converted drop file is made, carried back and removed. A test builds a fresh bench, lets
 * run() convert the drop file and make the copy, then changes files directly to play the door's
 * part. The decision from run() goes on to afterDoor(), which returns a note, empty when there is
 * nothing to tell. Tests where the door must not start end after run() and look at the decision,
 * the files and the log.
 */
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

using namespace droptune::testing;

// droptune-door --name on a node in memory. The fake keeps one name per
// file, so the name is a copy here; the link is run on the disk by
// DoorOptionsRunTest.
struct NameBench {
  MemoryFileSystem files;
  // Declaration order matters here: members are built top to bottom, so files must come before
  // interrupts, and display and clock before screen.
  RecordingInterrupts interrupts{files};
  DetachedDisplay display;
  FakeTickClock clock;
  TextScreen screen{display, clock};
  FakeDoorHost host;
  const std::string drop = joinLines(gapLines());
  // The bytes expected in the drop file after a run under the empty DOORSYS.CFG set up below; drop
  // holds the bytes before it.
  const std::string converted = rewrittenWithoutRules(gapLines());

  NameBench() {
    files.addDirectory("node1");
    files.addFile("node1/DOOR.SYS", drop);
    files.addFile("DOORSYS.CFG", "");
    // The key has to match the word after "--" in invocation(), or the fake host has no such
    // program to offer.
    host.programs["door"] = {"/doors/door", 0, ""};
  }

  // Goes through the real parser, so a test gets the same fields a command line would give. For
  // "door.sys" the words are --log door.log --name door.sys node1/DOOR.SYS -- door node1/door.sys.
  // The door's own argument stays node1/door.sys whatever name is passed.
  DoorInvocation invocation(const std::string& name, bool giveBack = false) const {
    std::vector<std::string> words = {"--log", "door.log", "--name", name};
    // Has to come before the "--", since the words after it belong to the door.
    if (giveBack) words.push_back("--give-back");
    for (const std::string word : {"node1/DOOR.SYS", "--", "door", "node1/door.sys"}) {
      words.push_back(word);
    }
    const DoorInvocation parsed = DoorInvocation::parse(words);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // DoorInvocation can't do.
    EXPECT_EQ(parsed.error, "");
    return parsed;
  }
};

TEST(DoorCommandNameTest, TheDoorsNameStandsForTheConvertedFileAndGoesAfterTheDoor) {
  NameBench bench;
  DoorCommand command(bench.files, bench.interrupts, bench.screen, bench.host);
  const DoorDecision decision = command.run(bench.invocation("door.sys"));
  EXPECT_TRUE(decision.startDoor);
  EXPECT_TRUE(decision.waitForDoor);  // so that the name can go
  // The name is put in the drop file's folder: node1/DOOR.SYS with --name door.sys gives
  // node1/door.sys.
  EXPECT_EQ(decision.doorName, "node1/door.sys");
  EXPECT_EQ(bench.files.contents("node1/door.sys"), bench.converted);
  EXPECT_NE(bench.host.logs["door.log"].find(
                "door started: door; --name: node1/door.sys is a copy of node1/DOOR.SYS"),
            std::string::npos)
      << bench.host.logs["door.log"];
  // The door changed nothing here, so there is no note; the name is removed and the drop file
  // keeps its converted bytes.
  EXPECT_EQ(command.afterDoor(bench.invocation("door.sys"), decision), "");
  EXPECT_FALSE(bench.files.exists("node1/door.sys"));
  EXPECT_EQ(bench.files.contents("node1/DOOR.SYS"), bench.converted);
}

TEST(DoorCommandNameTest, WhatTheDoorWroteThroughItsNameReachesTheDropFile) {
  NameBench bench;
  DoorCommand command(bench.files, bench.interrupts, bench.screen, bench.host);
  const DoorDecision decision = command.run(bench.invocation("door.sys"));
  // Stands for the door's write. As the name is a copy in this file system, node1/DOOR.SYS still
  // holds the converted text until afterDoor() brings the change over.
  bench.files.addFile("node1/door.sys", "the door's own\r\n");
  EXPECT_EQ(command.afterDoor(bench.invocation("door.sys"), decision),
            "--name: what the door wrote in node1/door.sys is in node1/DOOR.SYS");
  EXPECT_EQ(bench.files.contents("node1/DOOR.SYS"), "the door's own\r\n");
  EXPECT_FALSE(bench.files.exists("node1/door.sys"));
}

// The door's name is in a folder others may write while the door runs; a
// link put there must not hand its target's bytes to the drop file.
TEST(DoorCommandNameTest, ALinkPutInTheNamesPlaceIsNotFollowed) {
  NameBench bench;
  DoorCommand command(bench.files, bench.interrupts, bench.screen, bench.host);
  const DoorDecision decision = command.run(bench.invocation("door.sys"));
  bench.files.addFile("node1/shadow", "root:secret\n", 0600);
  // Takes the place of the copy run() made, so afterDoor() meets a link where it left a plain
  // file.
  bench.files.addLink("node1/door.sys", "shadow");
  EXPECT_EQ(command.afterDoor(bench.invocation("door.sys"), decision),
            "--name: what the door wrote in node1/door.sys could not be put in node1/DOOR.SYS: "
            "permission denied, or not a plain file; node1/door.sys is left as the door left "
            "it");
  EXPECT_EQ(bench.files.contents("node1/DOOR.SYS"), bench.converted);
  EXPECT_EQ(bench.files.contents("node1/shadow"), "root:secret\n");
  // The refusal must close whatever it opened, too.
  EXPECT_EQ(bench.files.openCount(), 0);
}

// Nor may a link put in the drop file's place take what the door wrote.
TEST(DoorCommandNameTest, ALinkPutInTheDropFilesPlaceIsNotWrittenThrough) {
  NameBench bench;
  DoorCommand command(bench.files, bench.interrupts, bench.screen, bench.host);
  const DoorDecision decision = command.run(bench.invocation("door.sys"));
  bench.files.addFile("node1/door.sys", "the door's own\r\n");
  bench.files.addFile("node1/victim", "precious\n", 0600);
  bench.files.addLink("node1/DOOR.SYS", "victim");
  EXPECT_EQ(command.afterDoor(bench.invocation("door.sys"), decision),
            "--name: what the door wrote in node1/door.sys could not be put in node1/DOOR.SYS: "
            "permission denied, or not a plain file; node1/door.sys is left as the door left "
            "it");
  EXPECT_EQ(bench.files.contents("node1/victim"), "precious\n");
  // The name is not removed after a failed write-back, since it holds the only copy of what the
  // door wrote.
  EXPECT_EQ(bench.files.contents("node1/door.sys"), "the door's own\r\n");
  EXPECT_EQ(bench.files.openCount(), 0);
}

TEST(DoorCommandNameTest, AnotherFileOfThatNameStopsTheRunBeforeAnythingChanges) {
  NameBench bench;
  // Added before run(), so the name is already taken when the command looks.
  bench.files.addFile("node1/door.sys", "the last caller's\r\n");
  DoorCommand command(bench.files, bench.interrupts, bench.screen, bench.host);
  const DoorDecision decision = command.run(bench.invocation("door.sys"));
  EXPECT_FALSE(decision.startDoor);
  EXPECT_EQ(decision.status, 58);
  // Still the unconverted bytes: the clash is found before the drop file is rewritten.
  EXPECT_EQ(bench.files.contents("node1/DOOR.SYS"), bench.drop);
  EXPECT_EQ(bench.files.contents("node1/door.sys"), "the last caller's\r\n");
  // Compares the whole log, so a second line would fail the test as well.
  EXPECT_EQ(bench.host.logs["door.log"],
            "T droptune-door: /bbs/node1: DOOR.SYS left as the BBS wrote it (status 58); door not "
            "started: --name door.sys: node1/door.sys exists and is another file; it is not "
            "overwritten\n");
}

TEST(DoorCommandNameTest, WhatTheDoorWroteIsKeptUnderItsNameWhenTheDropFileCannotTakeIt) {
  NameBench bench;
  DoorCommand command(bench.files, bench.interrupts, bench.screen, bench.host);
  const DoorDecision decision = command.run(bench.invocation("door.sys"));
  bench.files.addFile("node1/door.sys", "the door's own\r\n");
  bench.files.remove("node1/DOOR.SYS");  // a door that removed the BBS's file
  const std::string note = command.afterDoor(bench.invocation("door.sys"), decision);
  EXPECT_NE(note.find("could not be put in node1/DOOR.SYS"), std::string::npos) << note;
  EXPECT_NE(note.find("node1/door.sys is left as the door left it"), std::string::npos) << note;
  EXPECT_EQ(bench.files.contents("node1/door.sys"), "the door's own\r\n");
  // The note returned to the caller is also written to the log, word for word.
  EXPECT_NE(bench.host.logs["door.log"].find(note), std::string::npos);
}

// This file system tells case apart, so DOOR.SYS is the drop file itself while door.sys would be
// another file. With no copy made, doorName stays empty and there is nothing to wait for.
TEST(DoorCommandNameTest, TheDropFilesOwnNameMakesNothingAndNeedsNoWait) {
  NameBench bench;
  DoorCommand command(bench.files, bench.interrupts, bench.screen, bench.host);
  const DoorDecision decision = command.run(bench.invocation("DOOR.SYS"));
  EXPECT_TRUE(decision.startDoor);
  EXPECT_FALSE(decision.waitForDoor);
  EXPECT_EQ(decision.doorName, "");
  EXPECT_EQ(command.afterDoor(bench.invocation("door.sys"), decision), "");
  EXPECT_EQ(bench.files.contents("node1/DOOR.SYS"), bench.converted);
}

TEST(DoorCommandNameTest, ACopyThatCannotBeMadeStartsNoDoor) {
  NameBench bench;
  // Set after the bench has put its files in node1, so only what run() tries to create there is
  // refused.
  bench.files.setReadOnlyDirectory("node1");
  DoorCommand command(bench.files, bench.interrupts, bench.screen, bench.host);
  const DoorDecision decision = command.run(bench.invocation("door.sys"));
  EXPECT_FALSE(decision.startDoor);
  EXPECT_NE(decision.status, 0);
  EXPECT_FALSE(bench.files.exists("node1/door.sys"));
  EXPECT_NE(bench.host.logs["door.log"].find("door not started: --name: node1/door.sys: "),
            std::string::npos)
      << bench.host.logs["door.log"];
}

}  // namespace
}  // namespace droptune
