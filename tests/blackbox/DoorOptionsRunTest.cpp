// The door options end to end: each case runs droptune-check and then
// droptune-door with the same options on the same node, with a fake door
// that keeps a copy of the drop file it was started on. The check must
// name each change, and the door must get it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/PrivateTmpfs.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

using namespace droptune::testing;

// A 52-line file of "line K", the date on 25, with `lines` set.
std::vector<std::string> nodeLines(const std::vector<std::pair<int, std::string>>& lines = {}) {
  std::vector<std::string> all;
  for (int k = 1; k <= 52; ++k) all.push_back(k == 25 ? "12/31/99" : "line " + std::to_string(k));
  for (const auto& [k, text] : lines) all[k - 1] = text;
  return all;
}

// Every line gets `end`, the last one too, so the tests compare whole files byte for byte, the
// final line end included.
std::string joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

// What droptune writes of `lines` with no rules.
std::vector<std::string> converted(std::vector<std::string> lines) {
  lines[22] = "";
  lines[23] = "0";
  for (int k = 26; k <= 52; ++k) {
    // Only ASCII letters move, by 32: 'a' is 97 and becomes 65, 'A'. Digits, spaces and bytes
    // outside a to z pass through, whatever the locale.
    for (char& c : lines[k - 1]) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return lines;
}

// The cases fill this by position, so the order of the fields is part of every table below. Fields
// left off at the end take their defaults, but a case that sets `end` or `logged` must spell out
// all fields before it, with {} for the empty ones.
struct Case {
  std::string name;
  std::vector<std::string> options;
  std::vector<std::pair<int, std::string>> written;  // lines the BBS wrote, beside "line K"
  std::vector<std::pair<int, std::string>> changed;  // lines the door gets, beside the conversion
  std::vector<std::string> report;                   // lines the check's report must hold
  std::string end = "\r\n";                          // the BBS's line ends
  std::string doorEnd = "\r\n";                      // the line ends the door gets
  std::string logged = "";                           // what the log line must hold
};

// Google Test builds a new fixture for each test and calls SetUp on it, so every test starts with
// its own directory_ object, a node1 directory and the fake door. Cases within one test share that
// directory, which is why the loops remove logs and copies between runs.
class DoorOptionsRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir(directory_.file("node1").c_str(), 0755);
    directory_.write("DOORSYS.CFG", "");
    // The fake door copies its first argument to door-saw, so a test can read the exact bytes that
    // were there when the door started. The path is relative, which works because run() starts
    // programs in the test directory.
    directory_.write("door.sh", "#!/bin/sh\ncp \"$1\" door-saw\nexit 0\n");
    ::chmod(directory_.file("door.sh").c_str(), 0755);
  }

  // All paths the tests pass, such as node1/DOOR.SYS or saves, are relative to the directory set
  // here. SBBSNODE=1 is what turns {env:SBBSNODE} into "1", and EMPTY is set but holds nothing,
  // for the case of a reference that is empty.
  ChildResult run(const std::string& binary, std::vector<std::string> arguments) const {
    ChildOptions options;
    options.directory = directory_.path();
    options.arguments = std::move(arguments);
    options.environment = {"SBBSNODE=1", "EMPTY="};
    return runProgram(binary, options);
  }

  // The check's report and the door's run of one case.
  void runCase(const Case& c) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = nodeLines(c.written);
    directory_.write("node1/DOOR.SYS", joined(lines, c.end));
    // The options go first and the drop file last, and the door run below gets the same options,
    // so both programs are judged on one set.
    std::vector<std::string> check = c.options;
    check.push_back("node1/DOOR.SYS");
    const ChildResult checked = run(checkBinary(), check);
    EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;
    for (const std::string& line : c.report) {
      // The newline and two spaces before, and the newline after, make this match a whole report
      // line. A report that only contains the text within a longer line fails.
      EXPECT_NE(checked.out.find("\n  " + line + "\n"), std::string::npos) << line << "\nin:\n"
                                                                           << checked.out;
    }
    // The check may only report. The door run that follows also depends on this, since it starts
    // from the same file.
    EXPECT_EQ(directory_.read("node1/DOOR.SYS"), joined(lines, c.end));

    std::vector<std::string> door = c.options;
    // What follows "--" is the door's command line, so droptune-door's own options, --log among
    // them, must stand before it. The door gets the drop file's path as its argument.
    for (const std::string word :
         {"--log", "door.log", "node1/DOOR.SYS", "--", "./door.sh", "node1/DOOR.SYS"}) {
      door.push_back(word);
    }
    const ChildResult started = run(doorBinary(), door);
    EXPECT_EQ(started.exitStatus, 0) << started.err;
    std::vector<std::string> expected = converted(lines);
    for (const auto& [k, text] : c.changed) expected[k - 1] = text;
    EXPECT_EQ(directory_.read("door-saw"), joined(expected, c.doorEnd));
    // The log is removed after this, so that the next case cannot find its text in a line left by
    // an earlier one.
    EXPECT_NE(directory_.read("door.log").find(c.logged), std::string::npos)
        << directory_.read("door.log");
    ::unlink(directory_.file("door.log").c_str());
  }

  // The files in saves/, as "saves/NAME", in order.
  std::vector<std::string> saved() const {
    std::vector<std::string> names;
    // The directory must exist, as this form of the iterator throws when it cannot open it. The
    // names come in no set order, hence the sort below.
    for (const auto& entry : std::filesystem::directory_iterator(directory_.file("saves"))) {
      names.push_back("saves/" + entry.path().filename().string());
    }
    // Copies of one run differ only in their endings, so they sort as .back, .bbs, .door. The
    // tests index the result on that ground.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDirectory directory_;
};

// Runs each case through check and door. Caps lower a number and never raise it: 60 under a cap of
// 546 stays 60. A line that is no plain whole number is left alone with a warning, and both
// programs still end with status 0.
TEST_F(DoorOptionsRunTest, CapsHoldNumericLinesAndLeaveOthersWithAWarning) {
  const Case cases[] = {
      {"cap-time on unlimited time",
       {"--cap-time", "546"},
       {{18, "1966020"}, {19, "32767"}},
       {{18, "32760"}, {19, "546"}},
       {"line 18: \"1966020\" -> \"32760\" (cap 32760)",
        "line 19: \"32767\" -> \"546\" (cap 546)"}},
      {"cap-time past 16 bits of seconds",
       {"--cap-time=600"},
       {{18, "40000"}, {19, "700"}},
       {{18, "32767"}, {19, "600"}},
       {"line 18: \"40000\" -> \"32767\" (cap 32767)"}},
      {"cap below it changes nothing",
       {"--cap", "19=546"},
       {{19, "60"}},
       {},
       {"line 24: \"line 24\" -> \"0\" (line 24 is always written as \"0\")"}},
      {"cap on any line, twice",
       {"--cap", "41=7", "--cap", "52=0"},
       {{41, "15"}, {52, "12"}},
       {{41, "7"}, {52, "0"}},
       {"line 41: \"15\" -> \"7\" (cap 7)", "line 52: \"12\" -> \"0\" (cap 0)"}},
      {"cap on a line that is no number",
       {"--cap", "19=546"},
       {{19, "unlimited"}},
       {},
       {"warning: --cap 19=546: line 19 is not a plain whole number; left as it was"},
       "\r\n",
       "\r\n",
       "warning: --cap 19=546: line 19 is not a plain whole number; left as it was"},
  };
  for (const Case& c : cases) runCase(c);
}

TEST_F(DoorOptionsRunTest, SettingsFillLinesAfterTheRulesAsTyped) {
  const std::string node = directory_.path() + "/node1/";
  const Case cases[] = {
      {"alias from the full name",
       {"--set", "36={line:10}"},
       {{10, "Pat Caller"}, {36, ""}},
       {{36, "Pat Caller"}},
       {"line 36: \"\" -> \"Pat Caller\" (--set 36={line:10})"}},
      {"paths for a native door",
       {"--set", "33={dir}", "--set", "34={dir}gen/"},
       {},
       {{33, node}, {34, node + "gen/"}},
       {"line 33: \"line 33\" -> \"" + node + "\" (--set 33={dir})"}},
      {"the node from the environment",
       {"--set", "4=node {env:SBBSNODE}"},
       {},
       {{4, "node 1"}},
       {"line 4: \"line 4\" -> \"node 1\" (--set 4=node {env:SBBSNODE})"}},
      {"an empty reference",
       {"--set", "36={env:EMPTY}"},
       {},
       {},
       {"warning: --set 36={env:EMPTY}: {env:EMPTY} is empty; line 36 left as it was"},
       "\r\n",
       "\r\n",
       "warning: --set 36={env:EMPTY}: {env:EMPTY} is empty; line 36 left as it was"},
      {"an unknown reference",
       {"--set", "36={alias}"},
       {},
       {},
       {"warning: --set 36={alias}: {alias} is no reference ({line:N}, {dir} or {env:NAME}); "
        "line 36 left as it was"},
       "\r\n",
       "\r\n",
       "line 36 left as it was"},
  };
  for (const Case& c : cases) runCase(c);
}

// The last two fields of each case are the line ends written and the line ends expected. Without
// the option, or with keep, they are the same; dos and unix set the output whatever came in. The
// text of the lines is converted alike in all cases.
TEST_F(DoorOptionsRunTest, LineEndsAreTheDoorsChoice) {
  const Case cases[] = {
      {"keep a Unix file's", {}, {}, {}, {"Unix line ends (LF), written back with LF"}, "\n", "\n"},
      {"dos for a DOS door under an emulator",
       {"--line-ends", "dos"},
       {},
       {},
       {"Unix line ends (LF), written back with CR LF (--line-ends dos)"},
       "\n",
       "\r\n"},
      {"unix for a native door",
       {"--line-ends=unix"},
       {},
       {},
       {"DOS line ends (CR LF or CR), written back with LF (--line-ends unix)"},
       "\r\n",
       "\n"},
      {"keep a DOS file's",
       {"--line-ends", "keep"},
       {},
       {},
       {"DOS line ends (CR LF or CR), written back with CR LF"},
       "\r\n",
       "\r\n"},
  };
  for (const Case& c : cases) runCase(c);
}

TEST_F(DoorOptionsRunTest, SavedCopiesHoldWhatTheBbsWroteAndWhatTheDoorGotAndReplayTheRun) {
  ::mkdir(directory_.file("saves").c_str(), 0755);
  const std::vector<std::string> lines = nodeLines({{4, "3"}, {14, "SECRET"}, {19, "32767"}});
  const struct {
    std::string name;
    std::vector<std::string> options;
    bool masked;
  } cases[] = {
      {"as they are", {"--save", "saves"}, false},
      {"with the password blanked", {"--save=saves", "--save-mask"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies of the case before are removed first, or the count of two below would fail. saved()
    // returns a finished list, so nothing is deleted while the directory is being read.
    for (const std::string& name : saved()) ::unlink(directory_.file(name).c_str());
    directory_.write("node1/DOOR.SYS", joined(lines, "\r\n"));
    std::vector<std::string> door = c.options;
    for (const std::string word : {"--cap-time", "546", "--log", "door.log", "node1/DOOR.SYS", "--",
                                   "./door.sh", "node1/DOOR.SYS"}) {
      door.push_back(word);
    }
    EXPECT_EQ(run(doorBinary(), door).exitStatus, 0);
    const std::vector<std::string> names = saved();
    // This must be an ASSERT: the lines below index names[0] and names[1], and a shorter list
    // would be read past its end.
    ASSERT_EQ(names.size(), 2U);
    EXPECT_NE(names[0].find("-01-node3.bbs"), std::string::npos) << names[0];
    EXPECT_NE(names[1].find("-01-node3.door"), std::string::npos) << names[1];
    std::vector<std::string> bbs = lines;
    std::vector<std::string> given = converted(lines);
    given[18] = "546";
    if (c.masked) bbs[13] = given[13] = "";
    EXPECT_EQ(directory_.read(names[0]), joined(bbs, "\r\n"));
    EXPECT_EQ(directory_.read(names[1]), joined(given, "\r\n"));
    for (const std::string& name : names) {
      struct stat status {};
      ASSERT_EQ(::stat(directory_.file(name).c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 0777, 0600U) << name;
    }
    const std::string log = directory_.read("door.log");
    // The log names both copies by the relative path given to --save, first what the BBS wrote,
    // then what the door got.
    EXPECT_NE(log.find("saved: " + names[0] + ", " + names[1]), std::string::npos) << log;
    ::unlink(directory_.file("door.log").c_str());
    // The check on the copy of what the BBS wrote shows the run again.
    const ChildResult replay = run(checkBinary(), {"--cap-time", "546", names[0]});
    EXPECT_EQ(replay.exitStatus, 0);
    EXPECT_NE(replay.out.find("line 19: \"32767\" -> \"546\" (cap 546)"), std::string::npos)
        << replay.out;
  }
}

TEST_F(DoorOptionsRunTest, WithGiveBackTheCopiesHoldWhatTheBbsGotBack) {
  ::mkdir(directory_.file("saves").c_str(), 0755);
  const std::vector<std::string> lines = nodeLines({{4, "2"}, {42, "5"}});
  directory_.write("node1/DOOR.SYS", joined(lines, "\r\n"));
  directory_.write("back.sh",
                   "#!/bin/sh\nsed '42s/.*/9\\r/' node1/DOOR.SYS > new\n"
                   "mv new node1/DOOR.SYS\n");
  ::chmod(directory_.file("back.sh").c_str(), 0755);
  const ChildResult started = run(doorBinary(), {"--save", "saves", "--give-back", "--log",
                                                 "door.log", "node1/DOOR.SYS", "--", "./back.sh"});
  EXPECT_EQ(started.exitStatus, 0) << started.err;
  const std::vector<std::string> names = saved();
  // Giving back adds a third copy to the .bbs and .door ones. The .back copy sorts first, so it is
  // names[0].
  ASSERT_EQ(names.size(), 3U);
  EXPECT_NE(names[0].find("-01-node2.back"), std::string::npos) << names[0];
  std::vector<std::string> back = lines;
  back[41] = "9";
  EXPECT_EQ(directory_.read(names[0]), joined(back, "\r\n"));
  EXPECT_EQ(directory_.read("node1/DOOR.SYS"), joined(back, "\r\n"));
  EXPECT_NE(directory_.read("door.log").find("saved: " + names[0]), std::string::npos)
      << directory_.read("door.log");
}

TEST_F(DoorOptionsRunTest, OnlyTheLastRunsAreKept) {
  ::mkdir(directory_.file("saves").c_str(), 0755);
  for (int run = 1; run <= 4; ++run) {
    directory_.write("node1/DOOR.SYS", joined(nodeLines({{4, std::to_string(run)}}), "\r\n"));
    const ChildResult started =
        this->run(doorBinary(), {"--save", "saves", "--save-keep", "2", "--log", "door.log",
                                 "node1/DOOR.SYS", "--", "./door.sh", "node1/DOOR.SYS"});
    EXPECT_EQ(started.exitStatus, 0);
  }
  // --save-keep counts runs, not files: keeping 2 leaves two copies of each, four in all. The 5 is
  // the length of "-node", so a name ending in "-node3.bbs" is cut to "3.bbs".
  std::vector<std::string> nodes;
  for (const std::string& name : saved()) nodes.push_back(name.substr(name.find("-node") + 5));
  std::sort(nodes.begin(), nodes.end());
  // Four runs may share a second; their order is still the order they ran.
  EXPECT_EQ(nodes, (std::vector<std::string>{"3.bbs", "3.door", "4.bbs", "4.door"}));
}

TEST_F(DoorOptionsRunTest, ACopyThatCannotBeMadeNeverStopsTheDoor) {
  directory_.write("node1/DOOR.SYS", joined(nodeLines(), "\r\n"));
  directory_.write("not-a-directory", "");
  // Two ways for saving to fail: the path is not there, or it is a plain file. --save must not
  // create the directory, and the door must run in both cases with its own status passed on.
  for (const std::string saves : {"missing", "not-a-directory"}) {
    SCOPED_TRACE(saves);
    const ChildResult started =
        run(doorBinary(), {"--save", saves, "--log", "door.log", "node1/DOOR.SYS", "--",
                           "./door.sh", "node1/DOOR.SYS"});
    EXPECT_EQ(started.exitStatus, 0);
    // door-saw shows that the door really ran. It is removed at the end of each pass, or the
    // second pass could be satisfied by the first one's file.
    EXPECT_TRUE(directory_.exists("door-saw"));
    const std::string log = directory_.read("door.log");
    // The text looked for stops at the slash after the directory, so the test fixes neither the
    // name of the copy nor the reason that follows.
    EXPECT_NE(log.find("door started: ./door.sh; saved: nothing; warning: --save: cannot save " +
                       saves + "/"),
              std::string::npos)
        << log;
    ::unlink(directory_.file("door.log").c_str());
    ::unlink(directory_.file("door-saw").c_str());
  }
}

TEST_F(DoorOptionsRunTest, AFullSaveDirectoryNeverStopsTheDoor) {
  ::mkdir(directory_.file("saves").c_str(), 0755);
  directory_.write("node1/DOOR.SYS", joined(nodeLines(), "\r\n"));
  const std::string saves = directory_.file("saves");
  const TempDirectory& node = directory_;
  // Only the saves directory is the small file system; door.log and door-saw lie outside it and
  // can still be written. The lambda hands back the exit status and the log as strings, and the
  // expectations are checked after it has ended.
  const auto ran = PrivateTmpfs::run(saves, 4096, [&]() -> std::vector<std::string> {
    {
      // The inner block closes the stream before the door is started, so the 4096 bytes are
      // flushed and the space is taken by then. Without it the data could still sit in the
      // stream's buffer while the door saves its copies.
      std::ofstream fill(saves + "/fill", std::ios::binary);
      fill << std::string(4096, 'x');
    }
    ChildOptions options;
    options.directory = node.path();
    options.arguments = {"--save",         "saves", "--log",     "door.log",
                         "node1/DOOR.SYS", "--",    "./door.sh", "node1/DOOR.SYS"};
    const ChildResult result = runProgram(doorBinary(), options);
    return {std::to_string(result.exitStatus), node.read("door.log")};
  });
  // An empty result means that the file system could not be set up, and the test is skipped. It
  // must be checked before *ran is used below.
  if (!ran) GTEST_SKIP() << "no private tmpfs here (needs root and mount namespaces)";
  EXPECT_EQ((*ran)[0], "0");
  EXPECT_NE((*ran)[1].find("warning: --save: cannot save saves/"), std::string::npos) << (*ran)[1];
  EXPECT_NE((*ran)[1].find("the disk is full"), std::string::npos) << (*ran)[1];
  EXPECT_TRUE(directory_.exists("door-saw"));
}

TEST_F(DoorOptionsRunTest, WithGiveBackTheBbsGetsItsOwnLineEndsBack) {
  const std::vector<std::string> lines = nodeLines({{42, "5"}});
  directory_.write("node1/DOOR.SYS", joined(lines, "\r\n"));
  // The script copies the file before changing it, so door-saw holds what droptune gave the door.
  // Its sed writes no CR, since the file has plain LF ends while this door runs.
  directory_.write("lf.sh",
                   "#!/bin/sh\ncp node1/DOOR.SYS door-saw\n"
                   "sed '42s/.*/9/' node1/DOOR.SYS > new && mv new node1/DOOR.SYS\n");
  ::chmod(directory_.file("lf.sh").c_str(), 0755);
  const ChildResult started = run(doorBinary(), {"--line-ends", "unix", "--give-back", "--log",
                                                 "door.log", "node1/DOOR.SYS", "--", "./lf.sh"});
  EXPECT_EQ(started.exitStatus, 0) << started.err;
  EXPECT_EQ(directory_.read("door-saw"), joined(converted(lines), "\n"));
  std::vector<std::string> back = lines;
  back[41] = "9";
  EXPECT_EQ(directory_.read("node1/DOOR.SYS"), joined(back, "\r\n"));
}

// --name on the disk, where the name is a hard link: the door opens its own
// spelling, and what it does through it reaches the BBS's file.
TEST_F(DoorOptionsRunTest, TheDoorsOwnNameStandsForTheConvertedFileWhileTheDoorRuns) {
  const std::vector<std::string> lines = nodeLines({{42, "5"}});
  const std::vector<std::string> given = converted(lines);
  std::vector<std::string> changed = given;
  changed[41] = "9";
  const struct {
    std::string name;
    std::string door;                // what the door does besides keeping a copy
    std::vector<std::string> extra;  // options besides --name
    std::vector<std::string> after;  // DOOR.SYS when droptune-door has ended
  } cases[] = {
      {"reads only", "", {}, given},
      {"writes in place through its name",
       "sed '42s/.*/9\\r/' node1/door.sys > new && cat new > node1/door.sys\n",
       {},
       changed},
      {"puts a new file in its name's place",
       "sed '42s/.*/9\\r/' node1/door.sys > new && mv new node1/door.sys\n",
       {},
       changed},
      {"with --give-back",
       "sed '42s/.*/9\\r/' node1/door.sys > new && mv new node1/door.sys\n",
       {"--give-back"},
       [&] {
         std::vector<std::string> back = lines;
         back[41] = "9";
         return back;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    directory_.write("node1/DOOR.SYS", joined(lines, "\r\n"));
    // The copy comes first, before the case's own commands, and the listing after them, so it
    // shows that the name is still there when the door has done its work. Status 7 lets the test
    // tell the door's own status from a success of droptune-door.
    directory_.write("named.sh", "#!/bin/sh\ncp node1/door.sys door-saw\n" + c.door +
                                     "ls node1 > door-listing\nexit 7\n");
    ::chmod(directory_.file("named.sh").c_str(), 0755);
    std::vector<std::string> door = {"--name", "door.sys", "--log", "door.log"};
    door.insert(door.end(), c.extra.begin(), c.extra.end());
    for (const std::string word : {"node1/DOOR.SYS", "--", "./named.sh"}) door.push_back(word);
    const ChildResult started = run(doorBinary(), door);
    EXPECT_EQ(started.exitStatus, 7) << started.err;  // the door's own status
    EXPECT_EQ(directory_.read("door-saw"), joined(given, "\r\n"));
    // The search tells capitals from small letters, so DOOR.SYS in the listing does not satisfy
    // it.
    EXPECT_NE(directory_.read("door-listing").find("door.sys"), std::string::npos);
    EXPECT_FALSE(directory_.exists("node1/door.sys"));  // gone with the door
    // When the door moves a new file over door.sys, the name is no longer a link to DOOR.SYS. What
    // the door wrote must reach the BBS's file all the same, before the name is removed.
    EXPECT_EQ(directory_.read("node1/DOOR.SYS"), joined(c.after, "\r\n"));
    EXPECT_NE(
        directory_.read("door.log").find("--name: node1/door.sys is a link to node1/DOOR.SYS"),
        std::string::npos)
        << directory_.read("door.log");
    ::unlink(directory_.file("door.log").c_str());
  }
}

TEST_F(DoorOptionsRunTest, ANameThatIsAnotherFileIsRefusedByTheCheckAndTheDoorAlike) {
  directory_.write("node1/DOOR.SYS", joined(nodeLines(), "\r\n"));
  // This file is no link to DOOR.SYS but holds text of its own, which taking the name would
  // destroy.
  directory_.write("node1/door.sys", "the last caller's\r\n");
  const ChildResult checked = run(checkBinary(), {"--name", "door.sys", "node1/DOOR.SYS"});
  EXPECT_EQ(checked.exitStatus, 58);
  EXPECT_NE(checked.out.find("exists and is another file; it is not overwritten"),
            std::string::npos)
      << checked.out;
  const ChildResult started = run(doorBinary(), {"--name", "door.sys", "--log", "door.log",
                                                 "node1/DOOR.SYS", "--", "./door.sh", "x"});
  // Both programs end with 58, so the check foretells the refusal. The door is not started, and
  // both files keep their bytes: DOOR.SYS is not even left converted.
  EXPECT_EQ(started.exitStatus, 58);
  EXPECT_FALSE(directory_.exists("door-saw"));
  EXPECT_EQ(directory_.read("node1/DOOR.SYS"), joined(nodeLines(), "\r\n"));
  EXPECT_EQ(directory_.read("node1/door.sys"), "the last caller's\r\n");
  EXPECT_NE(directory_.read("door.log").find("left as the BBS wrote it (status 58)"),
            std::string::npos);
}

TEST_F(DoorOptionsRunTest, AMistypedOptionStartsNothing) {
  directory_.write("node1/DOOR.SYS", joined(nodeLines(), "\r\n"));
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--cap", "19=40000"},
                                                  {"--cap-time", "lots"},
                                                  {"--set", "0=x"},
                                                  {"--line-ends", "cr"},
                                                  {"--name", "/tmp/door.sys"},
                                                  {"--save-keep", "3"},
                                                  {"--save", "s", "--save-keep", "0"}}) {
    SCOPED_TRACE(options[0]);
    std::vector<std::string> door = options;
    for (const std::string word : {"node1/DOOR.SYS", "--", "./door.sh", "node1/DOOR.SYS"}) {
      door.push_back(word);
    }
    const ChildResult started = run(doorBinary(), door);
    // Status 2 stands for a wrong command line, apart from the 58 of a refused name. No case may
    // start the door, so door-saw must never appear.
    EXPECT_EQ(started.exitStatus, 2) << started.err;
    EXPECT_FALSE(directory_.exists("door-saw"));
    std::vector<std::string> check = options;
    check.push_back("node1/DOOR.SYS");
    // rfind from position 0 tests for a prefix. Options that begin with --save are tried on
    // droptune-door alone; the rest must be refused by the check with the same status.
    if (options[0].rfind("--save", 0) != 0) {
      EXPECT_EQ(run(checkBinary(), check).exitStatus, 2);
    }
  }
  // One look after the loop is enough: the file is written once before it, so a change made by any
  // of the runs would still show here.
  EXPECT_EQ(directory_.read("node1/DOOR.SYS"), joined(nodeLines(), "\r\n"));
}

}  // namespace
}  // namespace droptune
