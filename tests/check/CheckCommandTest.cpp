#include "check/CheckCommand.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/ErrorNumber.h"
#include "check/CheckInvocation.h"
#include "check/CheckReport.h"
#include "support/DropFileText.h"
#include "support/InMemoryRun.h"

namespace droptune {
namespace {

using testing::gapLines;
using testing::joinLines;
using testing::MemoryFileSystem;
using testing::Op;

struct Files {
  std::string drop;                  // "" for none
  std::optional<std::string> rules;  // none for no rule file
  std::function<void(MemoryFileSystem&)> setUp;
};

void lay(MemoryFileSystem& files, const Files& given) {
  if (!given.drop.empty()) files.addFile("DOOR.SYS", given.drop);
  if (given.rules) files.addFile("DOORSYS.CFG", *given.rules);
  if (given.setUp) given.setUp(files);
}

struct Checked {
  int status = 0;
  std::string report;
  std::vector<testing::Call> calls;
  std::string dropAfter;
};

Checked check(const Files& given, const std::string& tail = "") {
  MemoryFileSystem files;
  lay(files, given);
  testing::FakeTickClock clock;
  CheckReport report;
  CheckInvocation invocation;
  invocation.path = tail;
  Checked checked;
  checked.status = CheckCommand(files, clock).run(invocation, report);
  checked.report = report.render(false);
  checked.calls = files.history();
  if (!given.drop.empty()) checked.dropAfter = files.contents("DOOR.SYS");
  return checked;
}

int droptune(const Files& given, const std::string& tail = "") {
  testing::InMemoryRun run;
  lay(run.files, given);
  return run.run(tail);
}

// The status is the run's own, and the check asks the files only what a
// dry run may ask: nothing is opened for writing, made, renamed or removed.
TEST(CheckCommandTest, GivesDroptunesStatusAndOpensNothingForWriting) {
  const std::string drop = joinLines(gapLines());
  const std::string rules = "20\r\n*\r\nGR\r\n";
  const struct {
    const char* name;
    Files files;
    std::string tail;
  } cases[] = {
      {"rewritten", {drop, rules, {}}, ""},
      {"leading blanks, small letters", {drop, rules, {}}, "   door.sys"},
      {"no drop file", {"", rules, {}}, ""},
      {"no drop file at the path", {drop, rules, {}}, "NODE7/DOOR.SYS"},
      {"read-only drop file",
       {drop, rules,
        [](MemoryFileSystem& f) { f.addFile("DOOR.SYS", joinLines(gapLines()), 0444); }},
       ""},
      {"locked elsewhere",
       {drop, rules, [](MemoryFileSystem& f) { f.holdLockElsewhere("DOOR.SYS"); }},
       ""},
      {"too few lines", {joinLines(testing::numberedLines(24)), rules, {}}, ""},
      {"rule for line 60", {drop, "60\r\n*\r\nX\r\n", {}}, ""},
      {"no rule file", {drop, std::nullopt, {}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Checked checked = check(c.files, c.tail);
    EXPECT_EQ(checked.status, droptune(c.files, c.tail)) << checked.report;
    EXPECT_NE(checked.report.find("exit with status " + std::to_string(checked.status)),
              std::string::npos)
        << checked.report;
    for (const testing::Call& call : checked.calls) {
      EXPECT_TRUE(call.op == Op::kOpenForReading || call.op == Op::kOpenDirectory ||
                  call.op == Op::kOpenToRead || call.op == Op::kReadAt || call.op == Op::kClose ||
                  call.op == Op::kTryLock || call.op == Op::kStatus || call.op == Op::kStatusOf ||
                  call.op == Op::kEntryStatus || call.op == Op::kReadLink ||
                  call.op == Op::kListDirectory || call.op == Op::kMayWrite)
          << opName(call.op) << " " << call.path;
    }
    if (!c.files.drop.empty() && c.files.setUp == nullptr) {
      EXPECT_EQ(checked.dropAfter, c.files.drop);
    }
  }
}

// The check reads the drop file once more than the run, for its list of
// changes; that read failing costs the list, never the status.
TEST(CheckCommandTest, ASecondReadingThatFailsLeavesTheStatusTheRuns) {
  const std::string drop = joinLines(gapLines());
  bool listLost = false;
  for (int nth = 1; nth <= 12; ++nth) {
    SCOPED_TRACE(nth);
    const Files files{drop, "20\r\n*\r\nGR\r\n", [nth](MemoryFileSystem& f) {
                        f.failNth(Op::kReadAt, nth, error::kMediaError);
                      }};
    const Checked checked = check(files);
    if (checked.report.find("could not be read a second time") == std::string::npos) continue;
    listLost = true;
    EXPECT_EQ(checked.status, 0) << checked.report;
  }
  EXPECT_TRUE(listLost) << "no fault reached the second reading";
}

// The report's "before" texts come from the file the run holds: a link put
// in the name's place meanwhile would show another file's lines, one the
// BBS user may not read, on the sysop's screen.
TEST(CheckCommandTest, TheLinesShownAreThoseOfTheFileTheRunHolds) {
  const Files files{joinLines(gapLines()), "", [](MemoryFileSystem& f) {
                      f.addFile("SECRET", "ROOT ONLY\r\n", 0600);
                      bool swapped = false;
                      f.onCall([&f, swapped](const testing::Call& call) mutable {
                        if (swapped || call.op != Op::kReadAt) return;
                        swapped = true;
                        f.addLink("DOOR.SYS", "SECRET");
                      });
                    }};
  const Checked checked = check(files);
  EXPECT_EQ(checked.report.find("ROOT ONLY"), std::string::npos) << checked.report;
  EXPECT_NE(checked.report.find("line 23: \"L23\" -> \"\""), std::string::npos) << checked.report;
}

// droptune answers a tail of "--help" or "--version" without looking for a
// file of that name; so does its dry run.
TEST(CheckCommandTest, ATailAskingForHelpIsAnsweredAsDroptuneAnswersIt) {
  for (const std::string tail : {"--help", "--version"}) {
    SCOPED_TRACE(tail);
    const Checked checked = check({joinLines(gapLines()), "", {}}, tail);
    EXPECT_EQ(checked.status, 0);
    EXPECT_NE(checked.report.find("droptune would answer with its usage or version and exit "
                                  "with status 0; nothing is read or written"),
              std::string::npos)
        << checked.report;
    EXPECT_EQ(checked.report.find("would rewrite"), std::string::npos) << checked.report;
    for (const testing::Call& call : checked.calls) {
      EXPECT_NE(call.op, Op::kOpenForReading) << call.path;
    }
  }
}

// Each rule and each warning names the rule and the lines of the rule file
// it is about, also past a blank line that shifted the groups.
TEST(CheckCommandTest, RulesAndWarningsNameTheirLinesInTheRuleFile) {
  const Checked checked = check(
      {joinLines(gapLines()), "20\r\n*\r\nGR\r\n\r\n21\r\n*\r\ntwenty\r\n*\r\nX\r\n30\r\n", {}});
  ASSERT_EQ(checked.status, 0) << checked.report;
  for (const std::string expected : {
           "  rule 2 (lines 4 to 6): line number \"\"\n",
           "  warning: rule 2: empty line number",
           "  rule 3 (lines 7 to 9): line number \"twenty\"",
           "  warning: rule 3: line number \"twenty\" is not a number",
           "  line 10: an incomplete last group, ignored\n",
       }) {
    EXPECT_NE(checked.report.find(expected), std::string::npos) << expected << "\n"
                                                                << checked.report;
  }
}

}  // namespace
}  // namespace droptune
