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
      {"tally_step inner bash inner.sh\n", "3 passed, 1 failed, 2 skipped", 1},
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

}  // namespace
}  // namespace droptune
