// scripts/summary.sh, which sums up the test command: each kind of step
// counts as it should, and the line comes also when a script stops part-way.
#include <gtest/gtest.h>

#include <string>

#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

using namespace droptune::testing;

// The last line of `text`, without its line feed.
std::string lastLine(const std::string& text) {
  const std::string body = text.ends_with("\n") ? text.substr(0, text.size() - 1) : text;
  return body.substr(body.rfind('\n') + 1);
}

ChildResult runScript(const TempDirectory& directory, const std::string& body) {
  directory.write("run.sh", "set -euo pipefail\nsource \"" DROPTUNE_SOURCE_DIR
                            "/scripts/summary.sh\"\n" +
                                body);
  ChildOptions options;
  options.directory = directory.path();
  options.arguments = {"run.sh"};
  // Run by the test command, the tests would otherwise add to its own tally.
  options.environment = {"DROPTUNE_TALLY="};
  return runProgram("/bin/bash", options);
}

TEST(SummaryTest, CountsEveryKindOfStepAndEndsWithOneLine) {
  TempDirectory directory;
  directory.write("inner.sh", "set -euo pipefail\nsource \"" DROPTUNE_SOURCE_DIR
                              "/scripts/summary.sh\"\ntally_add 3 0\ntally_add 0 1 2\n");
  struct Case {
    std::string body;
    std::string line;
    int status;
  };
  const Case cases[] = {
      {"tally_step one true\ntally_step two true\n", "2 passed, 0 failed", 0},
      {"tally_step ok true\ntally_step bad false\ntally_step after true\n", "2 passed, 1 failed",
       1},
      {"tally_step inner bash inner.sh\n", "3 passed, 1 failed, 2 skipped (no reason recorded: 2)",
       1},
      {"counted() { tally_add 2 0; false; }\ntally_step counted counted\n", "2 passed, 1 failed",
       1},
      {"tally_step ok true\nfalse\necho never\n", "1 passed, 1 failed", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const ChildResult result = runScript(directory, c.body);
    EXPECT_EQ(lastLine(result.out), c.line) << result.out;
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.out.find("never"), std::string::npos);
  }
}

// The line says why checks were skipped, however they were counted, and the
// lines above it name each one.
TEST(SummaryTest, SkippedChecksAreNamedWithTheirReasons) {
  TempDirectory directory;
  directory.write("inner.sh", "set -euo pipefail\nsource \"" DROPTUNE_SOURCE_DIR
                              "/scripts/summary.sh\"\ntally_skip deep \"no tmux\"\n");
  const ChildResult result = runScript(directory,
                                       "tally_add 2 0\n"
                                       "tally_skip one \"no tmux\"\n"
                                       "tally_skip two \"not root\"\n"
                                       "tally_step inner bash inner.sh\n"
                                       "tally_add 0 0 1\n");
  EXPECT_EQ(lastLine(result.out),
            "2 passed, 0 failed, 4 skipped (no tmux: 2; not root: 1; no reason recorded: 1)")
      << result.out;
  for (const char* line :
       {"skipped: one (no tmux)\n", "skipped: two (not root)\n", "skipped: deep (no tmux)\n"}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(result.exitStatus, 0);
}

// What GoogleTest printed after "Skipped" in ctest's JUnit report.
TEST(SummaryTest, ReasonsAreReadFromCtestsReport) {
  TempDirectory directory;
  directory.write("report.xml",
                  "<testsuite tests=\"4\" skipped=\"3\">\n"
                  "\t<testcase name=\"A.Runs\" status=\"run\">\n"
                  "\t\t<system-out>x.cpp:3: Skipped\nnot this\n</system-out>\n"
                  "\t</testcase>\n"
                  "\t<testcase name=\"T.One\" status=\"notrun\">\n"
                  "\t\t<skipped message=\"SKIP_REGULAR_EXPRESSION_MATCHED\"/>\n"
                  "\t\t<system-out>[ RUN      ] T.One\nT.cpp:43: Skipped\n"
                  "tmux &amp; &quot;strace&quot; are &lt;missing&gt;\n"
                  "[  SKIPPED ] T.One (4 ms)\n</system-out>\n"
                  "\t</testcase>\n"
                  "\t<testcase name=\"T.Two\" status=\"notrun\">\n"
                  "\t\t<system-out>T.cpp:50: Skipped\n[  SKIPPED ] T.Two (1 ms)\n</system-out>\n"
                  "\t</testcase>\n"
                  "\t<testcase name=\"U.Off\" status=\"disabled\">\n"
                  "\t</testcase>\n"
                  "</testsuite>\n");
  const ChildResult result = runScript(directory, "tally_junit_skips report.xml\n");
  EXPECT_EQ(result.out,
            "tmux & \"strace\" are <missing>\tT.One\n"
            "no reason given\tT.Two\n"
            "disabled\tU.Off\n"
            "0 passed, 0 failed\n");
}

}  // namespace
}  // namespace droptune
