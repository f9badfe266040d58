// packaging/bash-completion/droptune: what bash offers after each word, with
// the built commands on the PATH, as the completion reads their --help.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

using namespace droptune::testing;

class CompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::symlink(droptuneBinary().c_str(), (bin_.path() + "/droptune").c_str()), 0);
    ASSERT_EQ(::symlink(doorBinary().c_str(), (bin_.path() + "/droptune-door").c_str()), 0);
    ASSERT_EQ(::symlink(checkBinary().c_str(), (bin_.path() + "/droptune-check").c_str()), 0);
  }

  // The words bash offers for the command line `words`, the last being the
  // one typed so far; "" when it leaves them to its file-name completion.
  std::string offered(const std::vector<std::string>& words) const {
    std::string script = "source \"" DROPTUNE_SOURCE_DIR
                         "/packaging/bash-completion/droptune\"\n"
                         "COMP_WORDS=(";
    for (const std::string& word : words) script += "'" + word + "' ";
    script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\n";
    script += "registered=$(complete -p " + words[0] + ")\nfunction=${registered#*-F }\n";
    script += "\"${function%% *}\" " + words[0] + " \"${COMP_WORDS[COMP_CWORD]}\" " +
              "\"${COMP_WORDS[COMP_CWORD-1]}\"\necho \"${COMPREPLY[*]}\"\n";
    ChildOptions options;
    options.arguments = {"-c", script};
    options.environment = {"PATH=" + bin_.path() + ":/usr/bin:/bin"};
    const ChildResult result = runProgram("/bin/bash", options);
    EXPECT_EQ(result.err, "");
    return result.out.substr(0, result.out.size() - 1);
  }

  TempDirectory bin_;
};

TEST_F(CompletionTest, OffersEachCommandsOwnOptionsAndLeavesPathsToBash) {
  const struct {
    std::vector<std::string> words;
    std::string offered;
  } cases[] = {
      {{"droptune", "--"}, "--help --version"},
      {{"droptune", "--v"}, "--version"},
      {{"droptune", "node1", "--h"}, ""},  // the tail is one path
      {{"droptune", "DO"}, ""},
      {{"droptune-check", "--r"}, "--rules"},
      {{"droptune-check", "--rules", ""}, ""},
      {{"droptune-door", "--k"}, "--keep-going --keep"},
      {{"droptune-door", "--log", "--"}, ""},  // a file named "--..."
      {{"droptune-door", "--line-ends", ""}, "dos unix keep"},
      {{"droptune-check", "--line-ends", "u"}, "unix"},
      {{"droptune-door", "node1", "--", "door", "--k"}, ""},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line += word + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(offered(c.words), c.offered);
  }
}

}  // namespace
}  // namespace droptune
