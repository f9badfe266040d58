// droptune-door end to end, with a fake door: a shell script that keeps a
// copy of the drop file as it found it, its arguments and the signals it
// ignores, prints one line and exits with 7. What the door finds is compared with what droptune
// itself leaves on a copy of the same node.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDirectory.h"
#include "support/TmuxScreen.h"

namespace droptune {
namespace {

using namespace droptune::testing;

// Matches the `exit 7` in the script that SetUp writes. It differs from the 2, 53, 126 and 127
// that the tests expect when no door runs, so a 7 shows that the script ran to its end.
constexpr int kDoorStatus = 7;
constexpr char kDoorOutput[] = "door ran\n";

std::string dropFile() {
  std::string drop;
  for (int line = 1; line <= 52; ++line) {
    drop += (line == 25 ? std::string("12/31/99") : "line " + std::to_string(line)) + "\r\n";
  }
  return drop;
}

const std::string kRules = "20\r\n*\r\nGR\r\n";

// Googletest builds a new fixture for each test, so every test starts with its own directory and
// the files from SetUp. Tests that loop over cases share that directory and must reset by hand
// what an earlier case changed.
class DoorRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir(directory_.file("node1").c_str(), 0755);
    directory_.write("node1/DOOR.SYS", dropFile());
    directory_.write("DOORSYS.CFG", kRules);
    // The script has no `set -e`: run without arguments, `cp` fails and complains on standard
    // error, yet the line is still printed and the status is still 7. The --say cases rely on
    // that. `printf` writes one argument per line, so an argument holding a space shows whether it
    // stayed whole. `grep` reads its own SigIgn mask, which it inherits from the shell, as ignored
    // signals survive fork and exec.
    directory_.write("door.sh",
                     "#!/bin/sh\n"
                     "cp \"$1\" door-saw\n"
                     "printf '%s\\n' \"$@\" > door-arguments\n"
                     "grep SigIgn /proc/self/status > door-signals\n"
                     "printf 'door ran\\n'\n"
                     "exit 7\n");
    ::chmod(directory_.file("door.sh").c_str(), 0755);
  }

  // Runs droptune-door inside directory_, so relative paths in the arguments, and the files the
  // script writes, all resolve there.
  ChildResult door(const std::vector<std::string>& arguments) const {
    ChildOptions options;
    options.directory = directory_.path();
    options.arguments = arguments;
    return runProgram(doorBinary(), options);
  }

  // droptune itself, given `path`, on a copy of the node and the rule file
  // ("" for none): its status and the drop file it leaves.
  static std::pair<int, std::string> droptuneOn(const std::string& path, const std::string& rules) {
    // The reference run works in a directory of its own, so it leaves the drop file, rules and log
    // of the test's directory alone and may be called in the middle of a test.
    TempDirectory copy;
    ::mkdir(copy.file("node1").c_str(), 0755);
    copy.write("node1/DOOR.SYS", dropFile());
    // No file at all and an empty rule file are different cases: droptune accepts an empty one but
    // fails when there is none.
    if (!rules.empty()) copy.write("DOORSYS.CFG", rules);
    ChildOptions options;
    options.directory = copy.path();
    options.arguments = {path};
    const ChildResult result = runDroptune(options);
    return {result.exitStatus, copy.read("node1/DOOR.SYS")};
  }

  // Splits door.log at its line feeds. "a\nb\n" and "a\nb" both give two lines, as a final line
  // feed adds no empty entry; an empty log gives none. Tests can therefore count entries with
  // size().
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    const std::string log = directory_.read("door.log");
    std::size_t start = 0;
    while (start < log.size()) {
      const std::size_t end = log.find('\n', start);
      // Without a further line feed `end` is npos and the length becomes huge; substr cuts it at
      // the end of the string, so an unfinished last line is kept whole.
      lines.push_back(log.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }

  // Checks the changing time stamp by its form only and compares all that follows the program name
  // exactly. The offset must be numeric without a colon, like +0100. A failed ASSERT here leaves
  // only this helper; the calling test goes on.
  static void expectLogLine(const std::string& line, const std::string& rest) {
    static const std::regex time(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4} droptune-door: )");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(line, found, time)) << line;
    EXPECT_EQ(found.suffix().str(), rest);
  }

  TempDirectory directory_;
};

TEST_F(DoorRunTest, ConvertsThenBecomesTheDoorWithItsArgumentsAndStatus) {
  // The expected drop file comes from droptune itself, so this test holds whatever the rules do to
  // the content and fails only if the two programs differ.
  const auto [status, rewritten] = droptuneOn("node1/DOOR.SYS", kRules);
  ASSERT_EQ(status, 0);
  // Starts the script without droptune-door to learn which signals it ignores by inheritance from
  // the test run. The later comparison is against this mask, since the environment may already
  // ignore some.
  ChildOptions direct;
  direct.directory = directory_.path();
  direct.arguments = {"node1/DOOR.SYS"};
  ASSERT_EQ(runProgram(directory_.file("door.sh"), direct).exitStatus, kDoorStatus);
  // The signals droptune ignores while it writes stay its own.
  const std::string signalsOfTheDoorAlone = directory_.read("door-signals");
  // An empty baseline would let two empty strings compare equal and prove nothing.
  ASSERT_NE(signalsOfTheDoorAlone, "");
  struct Case {
    std::string given;  // as the BBS hands it over
    std::string file;   // as the log names it
  };
  // The drop file may be given relative, absolute, in another case, or as its folder with or
  // without a final slash. The log adds "(given as ...)" only where the name's case differs from
  // the one on disk.
  const std::vector<Case> cases = {
      {"node1/DOOR.SYS", "DOOR.SYS"},
      {"./node1/door.sys", "DOOR.SYS (given as door.sys)"},
      {directory_.file("node1/DOOR.SYS"), "DOOR.SYS"},
      {"node1", "DOOR.SYS"},
      {directory_.file("node1") + "/", "DOOR.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // The previous case left a converted file and a log line. Both are reset so that each case
    // converts the original and the log must hold exactly one line.
    directory_.write("node1/DOOR.SYS", dropFile());
    directory_.write("door.log", "");
    const ChildResult result =
        door({"--log", "door.log", c.given, "--", "./door.sh", "node1/DOOR.SYS", "two words"});
    EXPECT_EQ(result.exitStatus, kDoorStatus);
    EXPECT_EQ(result.out, kDoorOutput);  // no banner, nothing but the door
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(directory_.read("door-saw"), rewritten);
    EXPECT_EQ(directory_.read("door-arguments"), "node1/DOOR.SYS\ntwo words\n");
    EXPECT_EQ(directory_.read("door-signals"), signalsOfTheDoorAlone);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    // The folder is logged as an absolute path however it was given: "./node1/door.sys" gives
    // directory_'s path plus "/node1", followed by "DOOR.SYS (given as door.sys)".
    expectLogLine(lines[0], directory_.file("node1") + ": " + c.file +
                                " converted (status 0), rules " + directory_.file("DOORSYS.CFG") +
                                "; door started: ./door.sh");
  }
}

TEST_F(DoorRunTest, FailedConversionEndsWithDroptunesStatusUnlessKeepGoing) {
  struct Case {
    std::string name;
    std::string rules;   // "" for no rule file
    std::string drop;    // the path given
    std::string report;  // the start of droptune's report in the log line
  };
  // The reports are only beginnings, because the text after them is not pinned here. The last case
  // passes an empty argument, which must reach droptune as such and not be dropped.
  const std::vector<Case> cases = {
      {"no rule file", "", "node1/DOOR.SYS", "Error 53 at pgm-ctr: "},
      {"rule for line 60", "60\r\n*\r\nX\r\n", "node1/DOOR.SYS", "Error 9 at pgm-ctr: "},
      {"no drop file", kRules, "node2/DOOR.SYS", "Can't find DOOR.SYS in node2/DOOR.SYS"},
      {"empty drop file name", kRules, "", "Can't find DOOR.SYS in this Directory"},
  };
  for (const Case& c : cases) {
    for (const bool keepGoing : {false, true}) {
      SCOPED_TRACE(c.name + (keepGoing ? ", --keep-going" : ""));
      // The status to expect is taken from droptune on its own copy, given the same path and
      // rules, and must not be 0 or the case would not be a failure.
      const int droptuneStatus = droptuneOn(c.drop, c.rules).first;
      ASSERT_NE(droptuneStatus, 0);
      directory_.write("node1/DOOR.SYS", dropFile());
      // Earlier iterations may have removed or replaced the rule file, and a --keep-going run
      // leaves door-saw behind. Without these resets the check that no door ran would find the old
      // copy.
      if (c.rules.empty()) {
        ::unlink(directory_.file("DOORSYS.CFG").c_str());
      } else {
        directory_.write("DOORSYS.CFG", c.rules);
      }
      ::unlink(directory_.file("door-saw").c_str());
      directory_.write("door.log", "");
      // The door's own argument is always node1/DOOR.SYS, even when droptune-door is given node2
      // or an empty name. So door-saw can be compared with the untouched drop file in all cases.
      std::vector<std::string> arguments = {"--log", "door.log",  c.drop,
                                            "--",    "./door.sh", "node1/DOOR.SYS"};
      // The option goes in front because everything after "--" belongs to the door.
      if (keepGoing) arguments.insert(arguments.begin(), "--keep-going");
      const ChildResult result = door(arguments);

      EXPECT_EQ(directory_.read("node1/DOOR.SYS"), dropFile());
      EXPECT_EQ(result.err, "");
      const auto lines = logLines();
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(": DOOR.SYS not converted (status " + std::to_string(droptuneStatus) +
                              ": " + c.report),
                std::string::npos)
          << lines[0];
      if (keepGoing) {
        EXPECT_EQ(result.exitStatus, kDoorStatus);
        EXPECT_EQ(result.out, kDoorOutput);
        EXPECT_EQ(directory_.read("door-saw"), dropFile());  // as the BBS wrote it
        EXPECT_NE(lines[0].find("; door started anyway (--keep-going): ./door.sh"),
                  std::string::npos);
      } else {
        EXPECT_EQ(result.exitStatus, droptuneStatus);
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(directory_.exists("door-saw"));
        // The rule file's path is logged even in the case where no such file exists, which tells
        // the reader where it was looked for.
        EXPECT_TRUE(
            lines[0].ends_with("), rules " + directory_.file("DOORSYS.CFG") + "; door not started"))
            << lines[0];
      }
    }
  }
}

TEST_F(DoorRunTest, WithoutALogTheLineGoesToStandardError) {
  const ChildResult result = door({"node1", "--", "./door.sh", "node1/DOOR.SYS"});
  EXPECT_EQ(result.exitStatus, kDoorStatus);
  EXPECT_EQ(result.out, kDoorOutput);
  ASSERT_TRUE(result.err.ends_with("\n"));
  // The first line feed is also the last byte, so standard error holds exactly one line. It is cut
  // off below, as expectLogLine compares up to the end of the string.
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);
  expectLogLine(result.err.substr(0, result.err.size() - 1),
                directory_.path() + "/node1: DOOR.SYS converted (status 0), rules " +
                    directory_.file("DOORSYS.CFG") + "; door started: ./door.sh");
}

TEST_F(DoorRunTest, ALogThatCannotBeWrittenFallsBackToStandardError) {
  // Two things must arrive on standard error: why the log could not be opened, and the line meant
  // for it. The door still runs and its status still comes back.
  const ChildResult result =
      door({"--log", "no/such/dir/door.log", "node1", "--", "./door.sh", "node1/DOOR.SYS"});
  EXPECT_EQ(result.exitStatus, kDoorStatus);
  EXPECT_NE(result.err.find("droptune-door: no/such/dir/door.log: "), std::string::npos);
  EXPECT_NE(result.err.find("DOOR.SYS converted (status 0), rules " +
                            directory_.file("DOORSYS.CFG") + "; door started: ./door.sh\n"),
            std::string::npos);
}

// The log names the folders as a sysop would look them up: absolute, with
// no "x/.." in them, and the rule file the run read.
TEST_F(DoorRunTest, TheLogNamesTidiedPathsAndTheRuleFile) {
  // The last part of the directory's path lets "../<base>/./node1/" lead out of the working
  // directory and back in. For a directory /tmp/abc, "../abc/./node1/" must be logged as
  // /tmp/abc/node1, and "./rules//../rules/OWN.CFG" as /tmp/abc/rules/OWN.CFG.
  const std::string base = directory_.path().substr(directory_.path().rfind('/') + 1);
  ::mkdir(directory_.file("rules").c_str(), 0755);
  directory_.write("rules/OWN.CFG", kRules);
  const ChildResult result =
      door({"--rules", "./rules//../rules/OWN.CFG", "../" + base + "/./node1/", "--", "./door.sh",
            "node1/DOOR.SYS"});
  EXPECT_EQ(result.exitStatus, kDoorStatus);
  expectLogLine(result.err.substr(0, result.err.size() - 1),
                directory_.path() + "/node1: DOOR.SYS converted (status 0), rules " +
                    directory_.path() + "/rules/OWN.CFG; door started: ./door.sh");
}

// Without it the caller sees a blank screen and the BBS's menu again.
TEST_F(DoorRunTest, SayTellsTheCallerWhenTheDoorIsNotStarted) {
  // Covers both spellings, "--say TEXT" and "--say=TEXT". The text ends in CR LF and is shown both
  // when the conversion fails (53, as node2 does not exist) and when the door is not found (127).
  // Once the door starts, only the door's own output may appear.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string out;
  } cases[] = {
      {"not converted",
       {"--say", "Trade is closed.", "node2", "--", "./door.sh"},
       53,
       "Trade is closed.\r\n"},
      {"no such door", {"--say=Back soon", "node1", "--", "./no-such-door"}, 127, "Back soon\r\n"},
      {"door started", {"--say", "unseen", "node1", "--", "./door.sh"}, kDoorStatus, kDoorOutput},
      {"not converted, no --say", {"node2", "--", "./door.sh"}, 53, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    directory_.write("node1/DOOR.SYS", dropFile());
    const ChildResult result = door(c.arguments);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.out, c.out);
  }
}

TEST_F(DoorRunTest, ADoorThatCannotStartIsLoggedWithTheShellsStatus) {
  // Unlike door.sh this file gets no chmod, so it is found but may not be run. Shells report that
  // as 126 and a command they cannot find as 127.
  directory_.write("not-executable.sh", "#!/bin/sh\nexit 0\n");
  struct Case {
    std::string door;
    int status;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"no-such-door-anywhere", 127, "not found"},
      {"./missing.sh", 127, "not found"},
      {"./not-executable.sh", 126, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.door);
    directory_.write("door.log", "");
    const ChildResult result = door({"--log", "door.log", "node1", "--", c.door});
    EXPECT_EQ(result.exitStatus, c.status);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    // The door is checked before the conversion: one that cannot be started leaves the drop file
    // unconverted, and the log says so.
    EXPECT_TRUE(lines[0].ends_with("left as the BBS wrote it; door not started: " + c.door + ": " +
                                   c.cause))
        << lines[0];
    EXPECT_EQ(directory_.read("node1/DOOR.SYS"), dropFile());
  }
}

// A log droptune-door cannot append to without waiting or without
// following someone else's link gets nothing; the line goes to standard
// error with why, and the door still starts.
TEST_F(DoorRunTest, ALogThatIsNoPlainFileOrTerminalIsNotWaitedFor) {
  // Nothing reads from this FIFO, so an ordinary open for writing would block for good. The
  // `finished` check below shows that the run did not hang on it.
  ASSERT_EQ(::mkfifo(directory_.file("fifo").c_str(), 0644), 0);
  ::mkdir(directory_.file("directory").c_str(), 0755);
  for (const std::string log : {"fifo", "directory"}) {
    SCOPED_TRACE(log);
    const ChildResult result = door({"--log", log, "node1", "--", "./door.sh", "node1/DOOR.SYS"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitStatus, kDoorStatus);
    EXPECT_TRUE(result.err.starts_with("droptune-door: " + log + ": ")) << result.err;
    EXPECT_NE(result.err.find("DOOR.SYS converted (status 0), rules " +
                              directory_.file("DOORSYS.CFG") + "; door started: ./door.sh\n"),
              std::string::npos)
        << result.err;
  }
}

TEST_F(DoorRunTest, ALogLinkIsFollowedOnlyWhenTheCallerOwnsIt) {
  directory_.write("real.log", "");
  // The test makes this link itself, so it belongs to the user who runs droptune-door and is
  // followed. The second link, "mine", checks the same for a folder on the way to the log.
  ASSERT_EQ(::symlink("real.log", directory_.file("mine.log").c_str()), 0);
  ChildResult result = door({"--log", "mine.log", "node1", "--", "./door.sh", "node1/DOOR.SYS"});
  EXPECT_EQ(result.err, "");
  EXPECT_NE(directory_.read("real.log").find("door started: ./door.sh\n"), std::string::npos);
  ::mkdir(directory_.file("kept").c_str(), 0755);
  ASSERT_EQ(::symlink("kept", directory_.file("mine").c_str()), 0);
  result = door({"--log", "mine/door.log", "node1", "--", "./door.sh", "node1/DOOR.SYS"});
  EXPECT_EQ(result.err, "");
  EXPECT_NE(directory_.read("kept/door.log").find("door started: ./door.sh\n"), std::string::npos);
  // The skip ends the test here for ordinary users, with the checks above already done. Only root
  // can give a link to another user.
  if (::geteuid() != 0) GTEST_SKIP() << "a link owned by another user needs root to make";
  directory_.write("target.log", "");
  ASSERT_EQ(::symlink("target.log", directory_.file("planted.log").c_str()), 0);
  // lchown changes the owner of the link itself; chown would follow it and change target.log,
  // leaving the link with the caller.
  ASSERT_EQ(::lchown(directory_.file("planted.log").c_str(), 65534, 65534), 0);
  result = door({"--log", "planted.log", "node1", "--", "./door.sh", "node1/DOOR.SYS"});
  EXPECT_EQ(result.exitStatus, kDoorStatus);
  EXPECT_EQ(directory_.read("target.log"), "");
  EXPECT_TRUE(
      result.err.starts_with("droptune-door: planted.log: a symbolic link owned by "
                             "another user; not followed\n"))
      << result.err;
  // A folder on the way is a link too: one planted there leads nowhere.
  ::mkdir(directory_.file("hidden").c_str(), 0700);
  ASSERT_EQ(::symlink("hidden", directory_.file("logs").c_str()), 0);
  ASSERT_EQ(::lchown(directory_.file("logs").c_str(), 65534, 65534), 0);
  result = door({"--log", "logs/door.log", "node1", "--", "./door.sh", "node1/DOOR.SYS"});
  EXPECT_EQ(result.exitStatus, kDoorStatus);
  EXPECT_FALSE(std::filesystem::exists(directory_.file("hidden/door.log")));
  EXPECT_TRUE(
      result.err.starts_with("droptune-door: logs/door.log: a symbolic link owned by "
                             "another user; not followed\n"))
      << result.err;
}

// The door gets the descriptors droptune-door was given and no other: not
// the log's, the lock's or the drop file's. What it was given is what the
// same door shows when the BBS starts it directly.
TEST_F(DoorRunTest, TheDoorInheritsOnlyTheDescriptorsTheBbsHandedOver) {
  // With `sh -c`, the word after the command becomes $0, here the file to write the list to. The
  // direct run and the run through droptune-door use the same command, so descriptors it opens
  // itself appear in both lists.
  const std::vector<std::string> lister = {"/bin/sh", "-c", "ls /proc/$$/fd > \"$0\""};
  ChildOptions options;
  options.directory = directory_.path();
  // The BBS hands over one more descriptor, as a serial port or a socket.
  options.wrapper = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 5</dev/null"};
  options.arguments = {lister[1], lister[2], "direct-descriptors"};
  ASSERT_EQ(runProgram(lister[0], options).exitStatus, 0);
  options.arguments = {"--log",   "door.log", "node1",   "--",
                       lister[0], lister[1],  lister[2], "door-descriptors"};
  const ChildResult result = runProgram(doorBinary(), options);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string direct = directory_.read("direct-descriptors");
  // Descriptor 5 must show up in the direct run; otherwise the wrapper passed nothing extra and
  // equal lists would not show that it is handed on.
  EXPECT_NE(direct.find("\n5\n"), std::string::npos) << direct;
  EXPECT_EQ(directory_.read("door-descriptors"), direct);
}

// A door found but refused when started (a program still open for writing
// is busy) is logged as not started, and its status is the shell's: when
// droptune-door becomes the door and when it waits for it.
TEST_F(DoorRunTest, ADoorRefusedAtItsStartIsLoggedAsNotStarted) {
  for (const bool waits : {false, true}) {
    SCOPED_TRACE(waits ? "waited for (--give-back)" : "become");
    directory_.write("node1/DOOR.SYS", dropFile());
    // Linux refuses to execute a file that is open for writing. The descriptor is close-on-exec,
    // so only this test holds it, and it must stay open until door() returns.
    const int writing = ::open(directory_.file("door.sh").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writing, 0);
    directory_.write("door.log", "");
    std::vector<std::string> arguments = {"--log", "door.log", "node1", "--", "./door.sh"};
    if (waits) arguments.insert(arguments.begin(), "--give-back");
    const ChildResult result = door(arguments);
    ::close(writing);
    EXPECT_EQ(result.exitStatus, 126);
    EXPECT_EQ(result.err, "droptune-door: ./door.sh: Text file busy\n");
    const auto lines = logLines();
    // The "door started" line is written before the attempt, so a refusal adds a second line that
    // corrects it. Only the first two lines are pinned; more may follow.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with("; door started: ./door.sh")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("; door not started: ./door.sh: Text file busy")) << lines[1];
  }
}

TEST_F(DoorRunTest, UsageErrorsStartNothing) {
  // Among these, a door command without "--", "--" with nothing after it, two drop file paths, an
  // empty log name, a value for an option that takes none, and an unknown short option. Each must
  // end with 2 before the drop file is touched.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"node1"},
      {"node1", "./door.sh"},
      {"node1", "--"},
      {"node1", "node2", "--", "./door.sh"},
      {"--rules", "node1", "--", "./door.sh"},  // takes "node1" as the rule file
      {"--log=", "node1", "--", "./door.sh"},
      {"--keep-going=yes", "node1", "--", "./door.sh"},
      {"-k", "node1", "--", "./door.sh"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ChildResult result = door(arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(result.err.starts_with("droptune-door: ")) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(directory_.read("node1/DOOR.SYS"), dropFile());
    EXPECT_FALSE(directory_.exists("door-saw"));
  }
  EXPECT_EQ(door({"--help"}).exitStatus, 0);
  EXPECT_TRUE(door({"--version"}).out.starts_with("droptune-door "));
}

TEST_F(DoorRunTest, OnATerminalOnlyTheDoorShows) {
  if (!TmuxScreen::available()) GTEST_SKIP() << "tmux is not available";
  // The paths travel as environment variables, so the shell command needs no escaping for them.
  const TmuxScreen screen = TmuxScreen::run(
      "cd \"$RUN_DIRECTORY\" && \"$DOOR\" --log door.log node1 -- ./door.sh node1/DOOR.SYS", 80, 25,
      std::chrono::seconds(20), {{"RUN_DIRECTORY", directory_.path()}, {"DOOR", doorBinary()}});
  ASSERT_TRUE(screen.finished());
  EXPECT_EQ(screen.exitStatus(), kDoorStatus);
  // Rows count from 1 and are compared at full width: "door ran" is 8 characters and 72 blanks
  // fill the 80 columns. The other 24 rows must be blank, so a banner or leftover text would fail.
  EXPECT_EQ(screen.rowText(1), "door ran" + std::string(72, ' '));
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(screen.rowText(row), std::string(80, ' ')) << row;
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(directory_.read("door-saw"), droptuneOn("node1/DOOR.SYS", kRules).second);
}

}  // namespace
}  // namespace droptune
