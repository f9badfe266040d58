#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/ErrorNumber.h"
#include "conversion/LineAdjustments.h"
#include "conversion/RunObserver.h"
#include "conversion/RunSequence.h"
#include "support/DropFileText.h"
#include "support/FixedEnvironment.h"
#include "support/InMemoryRun.h"

namespace droptune {
namespace {

using namespace droptune::testing;

struct Adjusted : RunObserver {
  std::vector<Adjustment> steps;
  void lineAdjusted(const Adjustment& step) override { steps.push_back(step); }
};

ConversionOptions optionsOf(const std::vector<std::pair<std::string, std::string>>& given) {
  ConversionOptions options;
  for (const auto& [name, value] : given) {
    std::string error = name == "cap"        ? options.addCap(value)
                        : name == "cap-time" ? options.addCapTime(value)
                        : name == "set"      ? options.addSetting(value)
                                             : options.setLineEnds(value);
    EXPECT_EQ(error, "") << name << " " << value;
  }
  return options;
}

// The companions' options reach the file droptune's own run writes.
TEST(RunSequenceOptionsTest, OptionsChangeWhatTheRunWrites) {
  auto lines = gapLines();
  lines[17] = "1966020";  // seconds left
  lines[18] = "32767";    // minutes left
  lines[9] = "Pat Caller";
  lines[35] = "";  // no alias
  const auto rewritten = [&](std::vector<std::pair<int, std::string>> changes,
                             const std::string& end) {
    auto expected = lines;
    expected[22] = "";
    expected[23] = "0";
    for (int k = 26; k <= 52; ++k) expected[k - 1] = toUpperCp437(lines[k - 1]);
    for (const auto& [k, text] : changes) expected[k - 1] = text;
    return joinLines(expected, end);
  };
  const struct {
    std::string name;
    std::vector<std::pair<std::string, std::string>> options;
    std::string end;  // the drop file's line ends as the BBS wrote them
    std::string expected;
  } cases[] = {
      {"no options", {}, "\r\n", rewritten({}, "\r\n")},
      {"cap-time", {{"cap-time", "546"}}, "\r\n", rewritten({{18, "32760"}, {19, "546"}}, "\r\n")},
      {"cap", {{"cap", "19=60"}}, "\n", rewritten({{19, "60"}}, "\n")},
      {"set from a line, not upper-cased",
       {{"set", "36={line:10}"}},
       "\r\n",
       rewritten({{36, "Pat Caller"}}, "\r\n")},
      {"set from the folder and the environment",
       {{"set", "33={dir}"}, {"set", "34={env:SBBSCTRL}doors/"}},
       "\r\n",
       rewritten({{33, "/bbs/node1/"}, {34, "/sbbs/ctrl/doors/"}}, "\r\n")},
      {"an unknown reference leaves the line",
       {{"set", "36={env:NONE}"}},
       "\r\n",
       rewritten({}, "\r\n")},
      {"line ends dos", {{"line-ends", "dos"}}, "\n", rewritten({}, "\r\n")},
      {"line ends unix", {{"line-ends", "unix"}}, "\r\n", rewritten({}, "\n")},
      {"line ends keep", {{"line-ends", "keep"}}, "\n", rewritten({}, "\n")},
  };
  const FixedEnvironment environment(
      std::map<std::string, std::string>{{"SBBSCTRL", "/sbbs/ctrl/"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryRun run;
    run.files.addDirectory("/bbs");
    run.files.addDirectory("/bbs/node1");
    run.files.addFile("/bbs/node1/DOOR.SYS", joinLines(lines, c.end));
    run.files.addFile("DOORSYS.CFG", "");
    RunSequence sequence(run.files, run.interrupts, run.console, run.errors, run.screen);
    sequence.setOptions(optionsOf(c.options), {"/home/door", '/', &environment});
    EXPECT_EQ(sequence.run("/bbs/node1/DOOR.SYS"), 0);
    EXPECT_EQ(run.files.contents("/bbs/node1/DOOR.SYS"), c.expected);
  }
}

// A --set takes the BBS's lines from the file locked and read. Another
// process that puts a link to a file the caller must not read in the drop
// file's place (and may put the file back before the rename) gets none of
// that file into the drop file, in a run or a dry run.
TEST(RunSequenceOptionsTest, ASettingReadsTheFileLockedNotWhatTheNameNowIs) {
  for (bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry run" : "run");
    InMemoryRun run;
    auto lines = gapLines();
    lines[0] = "COM1:";
    run.files.addDirectory("/bbs");
    run.files.addDirectory("/bbs/node");
    run.files.addDirectory("/root");
    run.files.addFile("/bbs/node/DOOR.SYS", joinLines(lines));
    run.files.addFile("/root/SECRET", "root only\r\n");
    run.files.addFile("DOORSYS.CFG", "");
    bool swapped = false;
    run.files.onCall([&](const Call& call) {
      // The rule file's open: the drop file was read before it.
      if (swapped || call.op != Op::kOpenForReading) return;
      swapped = true;
      run.files.addLink("/bbs/node/DOOR.SYS", "/root/SECRET");
    });
    RunSequence sequence(run.files, run.interrupts, run.console, run.errors, run.screen);
    Adjusted observer;
    sequence.observe(observer);
    if (dry) sequence.dryRun();
    sequence.setOptions(optionsOf({{"set", "21={line:1}"}}), {"/home/door", '/', nullptr});
    const int status = sequence.run("/bbs/node/DOOR.SYS");
    EXPECT_TRUE(swapped);
    if (!dry) {
      EXPECT_EQ(status, error::kWriteProtected);
    }
    ASSERT_EQ(observer.steps.size(), 1U);
    EXPECT_EQ(observer.steps[0].after, "COM1:");
    EXPECT_EQ(run.files.contents("/root/SECRET"), "root only\r\n");
  }
}

TEST(RunSequenceOptionsTest, ADryRunReportsEachStepAndWritesNothing) {
  InMemoryRun run;
  auto lines = gapLines();
  lines[18] = "9999";
  const std::string drop = joinLines(lines);
  run.files.addFile("DOOR.SYS", drop);
  run.files.addFile("DOORSYS.CFG", "19\r\n*\r\n32767\r\n");
  RunSequence sequence(run.files, run.interrupts, run.console, run.errors, run.screen);
  Adjusted observer;
  sequence.observe(observer);
  sequence.dryRun();
  sequence.setOptions(optionsOf({{"cap", "19=546"}, {"set", "34={dir}x"}, {"line-ends", "unix"}}),
                      {"/home/door", '/', nullptr});
  EXPECT_EQ(sequence.run(""), 0);
  EXPECT_EQ(run.files.contents("DOOR.SYS"), drop);
  ASSERT_EQ(observer.steps.size(), 2U);
  // The rule set 32767; the cap has the last word.
  EXPECT_EQ(observer.steps[1].before, "32767");
  EXPECT_EQ(observer.steps[1].after, "546");
  // A drop file found by a relative name: its folder is the current one.
  EXPECT_EQ(observer.steps[0].after, "/home/door/x");
}

}  // namespace
}  // namespace droptune
