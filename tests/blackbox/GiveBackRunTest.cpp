// droptune-door --give-back end to end, with small fake doors: one that
// changes line 42, one killed by a signal, one that waits for a signal, one
// that leaves a file no line reader takes. The BBS must find its own file
// with the door's changes, and droptune-door must end as the door ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

using namespace droptune::testing;

// The BBS's file: flags on line 23, small letters, mixed line ends, the
// last line ending in a bare LF.
std::string bbsFile() {
  std::string drop;
  for (int line = 1; line <= 52; ++line) {
    std::string text = "line " + std::to_string(line);
    if (line == 23) text = "ABCdef";
    if (line == 25) text = "12/31/99";
    drop += text + (line <= 21 ? "\r\n" : "\n");
  }
  return drop;
}

class GiveBackRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    node_.write("DOOR.SYS", bbsFile());
    node_.write("DOORSYS.CFG", "15\r\n*\r\n100\r\n");
  }

  void door(const std::string& name, const std::string& script) {
    node_.write(name, "#!/bin/sh\n" + script);
    ::chmod(node_.file(name).c_str(), 0755);
  }

  ChildOptions options(const std::string& script) const {
    ChildOptions options;
    options.directory = node_.path();
    options.arguments = {"--give-back", "--log", "door.log", "DOOR.SYS", "--", "./" + script};
    return options;
  }

  std::string lastLogLine() const {
    std::string log = node_.read("door.log");
    if (!log.empty() && log.back() == '\n') log.pop_back();
    return log.substr(log.rfind('\n') == std::string::npos ? 0 : log.rfind('\n') + 1);
  }

  static std::string withoutTime(const std::string& line) {
    return std::regex_replace(line, std::regex(R"(^\S+ droptune-door: )"), "");
  }

  TempDirectory node_;
};

TEST_F(GiveBackRunTest, TheBbsGetsItsOwnFileWithTheDoorsChangeOnLine42) {
  door("door.sh",
       "cp DOOR.SYS door-saw\n"
       "sed -i '42s/.*/CHANGED BY THE DOOR/' DOOR.SYS\n"
       "exit 5\n");
  const ChildResult result = runProgram(doorBinary(), options("door.sh"));
  EXPECT_EQ(result.exitStatus, 5);
  EXPECT_EQ(result.err, "");
  // The door saw droptune's file ...
  const std::string saw = node_.read("door-saw");
  EXPECT_NE(saw.find("\r\n\r\n0\r\n12/31/99\r\nLINE 26\r\n"), std::string::npos) << saw;
  // ... the BBS gets its own, with the door's line 42 and its own line ends.
  std::string expected = bbsFile();
  expected.replace(expected.find("line 42\n"), 7, "CHANGED BY THE DOOR");
  EXPECT_EQ(node_.read("DOOR.SYS"), expected);
  EXPECT_EQ(withoutTime(lastLogLine()),
            node_.path() +
                ": DOOR.SYS given back (door ended with status 5): the BBS's own text on lines "
                "15, 23, 24, 26-41, 43-52; the door's changes kept on line 42");
}

TEST_F(GiveBackRunTest, ADoorKilledBySignalEndsDroptuneDoorTheSameWay) {
  door("door.sh", "kill -TERM $$\n");
  const ChildResult result = runProgram(doorBinary(), options("door.sh"));
  EXPECT_EQ(result.exitStatus, -1);
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(node_.read("DOOR.SYS"), bbsFile());
  EXPECT_NE(lastLogLine().find("given back (door ended by signal 15)"), std::string::npos)
      << lastLogLine();
}

TEST_F(GiveBackRunTest, ASignalSentWhileItWaitsIsPassedOnToTheDoor) {
  door("door.sh",
       "trap 'echo passed > door-got; exit 9' USR1\n"
       "echo > door-ready\n"
       "i=0; while [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n"
       "exit 3\n");
  ChildProcess child(options("door.sh"), doorBinary());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!node_.exists("door-ready") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(node_.exists("door-ready"));
  child.signal(SIGUSR1);
  const ChildResult result = child.wait();
  EXPECT_EQ(result.exitStatus, 9);
  EXPECT_EQ(node_.read("door-got"), "passed\n");
  EXPECT_EQ(node_.read("DOOR.SYS"), bbsFile());
}

TEST_F(GiveBackRunTest, AFileNoLineReaderTakesIsLeftAsTheDoorLeftIt) {
  door("door.sh", "head -c 40000 /dev/zero | tr '\\000' x > DOOR.SYS\nexit 0\n");
  const ChildResult result = runProgram(doorBinary(), options("door.sh"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(node_.read("DOOR.SYS") == std::string(40000, 'x'));
  EXPECT_NE(lastLogLine().find("DOOR.SYS not given back (door ended with status 0): "),
            std::string::npos)
      << lastLogLine();
  EXPECT_NE(lastLogLine().find("; left as the door left it"), std::string::npos) << lastLogLine();
}

// A BBS that writes Door.Sys finds that name in the log, and the name it
// gave when the case differs.
TEST_F(GiveBackRunTest, TheLogNamesTheFileConverted) {
  ::rename(node_.file("DOOR.SYS").c_str(), node_.file("Door.Sys").c_str());
  door("door.sh", "exit 0\n");
  ChildOptions given = options("door.sh");
  given.arguments = {"--log", "door.log", "DOOR.SYS", "--", "./door.sh"};
  ASSERT_EQ(runProgram(doorBinary(), given).exitStatus, 0);
  EXPECT_EQ(withoutTime(lastLogLine()),
            node_.path() + ": Door.Sys (given as DOOR.SYS) converted (status 0), rules " +
                node_.path() + "/DOORSYS.CFG; door started: ./door.sh");
}

}  // namespace
}  // namespace droptune
