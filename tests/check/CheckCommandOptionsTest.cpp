/*
 * Runs droptune-check on an in-memory node directory and pins what its options do to the report,
 * the exit status and the usage errors. The helper check() lays out the files, parses the option
 * words with the drop file's path put last, runs the command and flattens the report into strings,
 * in which the tests look up the lines they expect. The file system belongs to the calling test,
 * so file contents can still be compared after the run. The last two tests stop at
 * CheckInvocation::parse and run no command.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "check/CheckCommand.h"
#include "check/CheckInvocation.h"
#include "support/DropFileText.h"
#include "support/FakeTickClock.h"
#include "support/FixedEnvironment.h"
#include "support/MemoryFileSystem.h"

namespace droptune {
namespace {

using namespace droptune::testing;

struct Checked {
  int status = 0;
  std::vector<std::string> lines;  // the report's lines, warnings marked
  // Compares whole lines, so an expected text must match an entry to its last character; a
  // fragment of one is not found.
  bool has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// droptune-check on a node holding `lines` and no rules, with `arguments`.
Checked check(const std::vector<std::string>& lines, const std::vector<std::string>& arguments,
              MemoryFileSystem& files) {
  files.addDirectory("/bbs");
  files.addDirectory("/bbs/node2");
  files.addFile("/bbs/node2/DOOR.SYS", joinLines(lines));
  files.addFile("DOORSYS.CFG", "");
  std::vector<std::string> words = arguments;
  words.push_back("/bbs/node2/DOOR.SYS");
  const CheckInvocation invocation = CheckInvocation::parse(words);
  // A fatal ASSERT would not compile here, since gtest allows those only in functions returning
  // void. A refused option is therefore recorded as a failure and the run goes on.
  EXPECT_EQ(invocation.error, "");
  FakeTickClock clock;
  // SBBSNODE is the one variable set, so {env:SBBSNODE} becomes "2" while {env:SYSOP} finds
  // nothing and leads to a warning.
  const FixedEnvironment environment(std::map<std::string, std::string>{{"SBBSNODE", "2"}});
  CheckReport report;
  Checked checked;
  checked.status = CheckCommand(files, clock, {"/home", '/', &environment}).run(invocation, report);
  for (const CheckReport::Entry& entry : report.entries()) {
    // An entry keeps its kind apart from its text. Without the prefix a case could not tell a
    // warning from a plain line with the same words.
    checked.lines.push_back((entry.kind == CheckReport::Kind::kWarning ? "warning: " : "") +
                            entry.text);
  }
  return checked;
}

TEST(CheckCommandOptionsTest, EachOptionsChangeIsReportedWithItsReason) {
  auto lines = gapLines();
  lines[17] = "1966020";
  lines[18] = "32767";
  // Not a number, so that --cap 21=24 meets a value it cannot compare and must leave alone.
  lines[20] = "x";
  lines[9] = "Pat Caller";
  const struct {
    std::vector<std::string> arguments;
    // Lines that must occur in the report, in no particular order; further lines there do not fail
    // a case.
    std::vector<std::string> expected;
  } cases[] = {
      {{"--cap-time", "546"},
       {"--cap-time 546: line 19 \"32767\" -> \"546\"",
        "--cap-time 546: line 18 \"1966020\" -> \"32760\"",
        "line 18: \"1966020\" -> \"32760\" (cap 32760)",
        "line 19: \"32767\" -> \"546\" (cap 546)"}},
      {{"--cap", "19=546"}, {"line 19: \"32767\" -> \"546\" (cap 546)"}},
      {{"--cap", "21=24"},
       {"warning: --cap 21=24: line 21 is not a plain whole number; left as it was"}},
      {{"--set", "36={line:10}"}, {"line 36: \"L36\" -> \"Pat Caller\" (--set 36={line:10})"}},
      {{"--set=33={dir}", "--set", "34=node {env:SBBSNODE}"},
       {"line 33: \"L33\" -> \"/bbs/node2/\" (--set 33={dir})",
        "line 34: \"L34\" -> \"node 2\" (--set 34=node {env:SBBSNODE})"}},
      {{"--set", "35={env:SYSOP}"},
       {"warning: --set 35={env:SYSOP}: {env:SYSOP}: SYSOP is not set; line 35 left as it was"}},
      {{"--line-ends", "unix"},
       {"DOS line ends (CR LF or CR), written back with LF (--line-ends unix)"}},
      {{"--line-ends", "keep"}, {"DOS line ends (CR LF or CR), written back with CR LF"}},
      {{"--name", "door.sys"},
       {"door name \"/bbs/node2/door.sys\"",
        "droptune-door would make it stand for \"/bbs/node2/DOOR.SYS\" after converting (a "
        "link, or a copy where the file system keeps one name per file), and remove it when the "
        "door has ended"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
    MemoryFileSystem files;
    const Checked checked = check(lines, c.arguments, files);
    // Also 0 for the cases that warn: an option that cannot be applied costs its own change, not
    // the run.
    EXPECT_EQ(checked.status, 0);
    for (const std::string& line : c.expected) {
      EXPECT_TRUE(checked.has(line)) << line << "\nin:\n"
                                     << ::testing::PrintToString(checked.lines);
    }
    // The report words its changes as "old" -> "new", yet the drop file must still hold its
    // original bytes afterwards.
    EXPECT_EQ(files.contents("/bbs/node2/DOOR.SYS"), joinLines(lines));
  }
}

TEST(CheckCommandOptionsTest, ANameThatIsAnotherFileIsDroptuneDoorsRefusal) {
  MemoryFileSystem files;
  files.addDirectory("/bbs");
  files.addDirectory("/bbs/node2");
  // The fake tells door.sys from DOOR.SYS, so this stays a second file beside the drop file that
  // check() adds.
  files.addFile("/bbs/node2/door.sys", "a caller's from before");
  const Checked checked = check(gapLines(), {"--name", "door.sys"}, files);
  // The check returns as its own status the one it says droptune-door would exit with.
  EXPECT_EQ(checked.status, 58);
  EXPECT_TRUE(
      checked.has("warning: --name door.sys: /bbs/node2/door.sys exists and is another "
                  "file; it is not overwritten"));
  EXPECT_TRUE(
      checked.has("droptune-door would leave \"/bbs/node2/DOOR.SYS\" as it is, not start "
                  "the door and exit with status 58"));
  EXPECT_EQ(files.contents("/bbs/node2/door.sys"), "a caller's from before");
}

// As --cap and --set, so a second --keep cannot silently give line 23 up.
TEST(CheckCommandOptionsTest, EveryKeepAddsItsLines) {
  // Both spellings feed one set: 23, then 33,34, then 36,23 gives four lines, with the repeated 23
  // kept once.
  const CheckInvocation invocation =
      CheckInvocation::parse({"--keep", "23", "--keep=33,34", "--keep", "36,23", "DOOR.SYS"});
  EXPECT_EQ(invocation.error, "");
  EXPECT_EQ(invocation.keep.text(), "23,33,34,36");
  EXPECT_EQ(CheckInvocation::parse({"--keep", "23", "--keep", "0"}).action,
            CommandAction::kUsageError);
}

TEST(CheckCommandOptionsTest, AMistypedOptionIsAUsageError) {
  // The first list must name its type: the nested braces after it have none, and the loop's
  // element type is deduced from this one.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--cap", "19"},
                                                    {"--cap-time", "-1"},
                                                    {"--set", "60=x"},
                                                    {"--line-ends", "mac"},
                                                    {"--name", "../door.sys"}}) {
    const CheckInvocation invocation = CheckInvocation::parse(arguments);
    EXPECT_EQ(invocation.action, CommandAction::kUsageError) << arguments[0];
    EXPECT_NE(invocation.error, "") << arguments[0];
  }
}

}  // namespace
}  // namespace droptune
