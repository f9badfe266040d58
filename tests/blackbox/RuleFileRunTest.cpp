// The built binary run with rule files on real files, with no terminal: what
// the rules make of the drop file, and the report and untouched drop file
// when a line number is out of range.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/ErrorPlace.h"
#include "support/ChildProcess.h"
#include "support/DropFileText.h"
#include "support/ReportText.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

using namespace droptune::testing;

// The drop file every run starts from; line 7 is "OLD" for the ten-line
// example, lines 3 and 4 are "abc" and "ABC" for the case of match texts.
std::vector<std::string> dropLines() {
  auto lines = gapLines();
  lines[2] = "abc";
  lines[3] = "ABC";
  lines[6] = "OLD";
  return lines;
}

// What a run without rules writes, with `changes` (line number, text) made.
std::string rewritten(const std::map<int, std::string>& changes) {
  auto lines = dropLines();
  lines[22] = "";
  lines[23] = "0";
  for (const auto& [line, text] : changes) lines[line - 1] = text;
  return joinLines(lines);
}

struct RuleFileRunTest : ::testing::Test {
  // Runs the program on the drop file with `rules` as DOORSYS.CFG.
  ChildResult runWith(const std::string& rules) {
    node.write("DOOR.SYS", joinLines(dropLines()));
    node.write("DOORSYS.CFG", rules);
    return runDroptune({node.path(), {}});
  }

  TempDirectory node;
};

struct RunCase {
  const char* what;
  std::string rules;
  std::map<int, std::string> changes;
};

TEST_F(RuleFileRunTest, RulesRewriteTheDropFile) {
  const RunCase cases[] = {
      {"ten-line example",
       "7\r\nold\r\nNew\r\n23\r\n*\r\nx\r\n\r\nabc\r\ndef\r\n5\r\n",
       {{7, "NEW"}, {23, "X"}}},
      {"wildcard", "5\r\n*\r\nfive\r\n", {{5, "FIVE"}}},
      {"star replaced by star", "5\r\n*\r\n*\r\n", {{5, "*"}}},
      {"empty line numbers", "\r\n*\r\nx\r\n\r\n\r\n\r\n", {}},
      {"incomplete last group", "5\r\n*\r\nx\r\n6\r\n*\r\n", {{5, "X"}}},
      {"line feeds alone", "5\n*\nx\n6\n*\ny\n", {{5, "X"}, {6, "Y"}}},
      {"lone carriage returns", "5\r*\rx\r", {{5, "X"}}},
      {"lower-case match texts", "3\r\nabc\r\nx\r\n4\r\nabc\r\ny\r\n", {{4, "Y"}}},
      {"two rules on one line", "9\r\n*\r\nq\r\n9\r\nq\r\nr\r\n9\r\nq\r\ns\r\n", {{9, "R"}}},
      {"empty match text against slot 23", "23\r\n\r\nfilled\r\n", {{23, "FILLED"}}},
      {"slot 0 is never written", "0\r\n*\r\nx\r\nabc\r\n*\r\ny\r\n", {}},
      {"end-of-file byte",
       "5\r\n*\r\nx\r\n\x1A"
       "6\r\n*\r\ny\r\n",
       {{5, "X"}}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildResult result = runWith(c.rules);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(node.read("DOOR.SYS"), rewritten(c.changes));
    EXPECT_EQ(node.read("DOORSYS.CFG"), c.rules);
  }
}

TEST_F(RuleFileRunTest, LineNumberTexts) {
  const std::pair<std::string, int> cases[] = {
      {"2.5", 2},  {"3.5", 4},   {"52.5", 52},   {"2.5000001", 2}, {" 7", 7}, {"7 x", 7},
      {"1E1", 10}, {"&H1A", 26}, {"\t&o17", 15}, {"abc", 0},       {" ", 0},
  };
  for (const auto& [text, line] : cases) {
    SCOPED_TRACE(text);
    const ChildResult result = runWith(text + "\r\n*\r\nhit\r\n");
    EXPECT_EQ(result.exitStatus, 0);
    std::map<int, std::string> changes;
    if (line != 0) changes[line] = "HIT";
    EXPECT_EQ(node.read("DOOR.SYS"), rewritten(changes));
  }
}

struct FailCase {
  std::string lineNumber;
  std::string match;
  int number;
  ErrorPlace place;
  std::string cause;
};

TEST_F(RuleFileRunTest, OutOfRangeLineNumberLeavesTheDropFileUnchanged) {
  const std::string notALine = " is not a line of the drop file (0 to 52 are allowed)";
  const std::string outOfRange = " is out of range for a line number";
  const FailCase cases[] = {
      {"53", "*", 9, ErrorPlace::kTableSetLine, "53" + notALine},
      {"-1", "*", 9, ErrorPlace::kTableSetLine, "-1" + notALine},
      {"53", "L53", 9, ErrorPlace::kTableLine, "53" + notALine},
      {"&HFFFF", "*", 9, ErrorPlace::kTableSetLine, "&HFFFF" + notALine},
      {" 40000", "*", 6, ErrorPlace::kRuleSlotIndex, "40000" + outOfRange},
      {"40000", "x", 6, ErrorPlace::kRuleSlotIndex, "40000" + outOfRange},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.lineNumber + " / " + c.match);
    const ChildResult result =
        runWith("5\r\n*\r\nx\r\n" + c.lineNumber + "\r\n" + c.match + "\r\ny\r\n");
    EXPECT_EQ(result.exitStatus, c.number);
    EXPECT_EQ(result.err,
              reportText(c.number, c.place, "DOORSYS.CFG: rule 2: line number " + c.cause));
    EXPECT_EQ(node.read("DOOR.SYS"), joinLines(dropLines()));
    EXPECT_EQ(node.names(), (std::vector<std::string>{"DOOR.SYS", "DOORSYS.CFG"}));
  }
}

}  // namespace
}  // namespace droptune
