// Many droptune processes rewriting the same drop file at once. Each runs in
// a directory of its own whose rule file stamps line 1 with the run's number,
// so a complete drop file tells which run wrote it. While they run the drop
// file is read over and over: every reading must be the old file or one that
// a run wrote, never a mixture or a part, and afterwards no temporary file
// is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "support/ChildProcess.h"
#include "support/DropFileText.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

using namespace droptune::testing;

constexpr int kRuns = 8;
constexpr int kRounds = 5;

std::string rewrittenWithStamp(int run) {
  auto lines = gapLines();
  lines[0] = "RUN " + std::to_string(run);
  lines[22] = "";
  lines[23] = "0";
  return joinLines(lines);
}

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ConcurrentRunTest, EveryReadingIsACompleteDropFileOneRunWrote) {
  TempDirectory root;
  ASSERT_EQ(::mkdir(root.file("shared").c_str(), 0755), 0);
  const std::string before = joinLines(gapLines());
  std::vector<std::string> complete{before};
  for (int run = 1; run <= kRuns; ++run) {
    const std::string directory = "run" + std::to_string(run);
    ASSERT_EQ(::mkdir(root.file(directory).c_str(), 0755), 0);
    root.write(directory + "/DOORSYS.CFG", "1\r\n*\r\nrun " + std::to_string(run) + "\r\n");
    complete.push_back(rewrittenWithStamp(run));
  }
  const std::string drop = root.file("shared/DOOR.SYS");
  int readings = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    root.write("shared/DOOR.SYS", before);
    ::chmod(drop.c_str(), 0640);
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int run = 1; run <= kRuns; ++run) {
      children.push_back(std::make_unique<ChildProcess>(
          ChildOptions{root.file("run" + std::to_string(run)), {"../shared/DOOR.SYS"}}));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto running = [&] {
      return std::any_of(children.begin(), children.end(), [](auto& c) { return !c->ended(); });
    };
    while (running() && std::chrono::steady_clock::now() < deadline) {
      const std::string reading = readFileBytes(drop);
      ++readings;
      ASSERT_NE(std::find(complete.begin(), complete.end(), reading), complete.end())
          << "a reading that no run wrote: " << reading.size() << " bytes";
    }
    for (auto& child : children) {
      const ChildResult result = child->wait();
      EXPECT_TRUE(result.finished);
      EXPECT_EQ(result.exitStatus, 0) << result.err;
    }
    const std::string last = readFileBytes(drop);
    EXPECT_NE(std::find(complete.begin() + 1, complete.end(), last), complete.end());
    EXPECT_EQ(namesIn(root.file("shared")), std::vector<std::string>{"DOOR.SYS"});
    EXPECT_EQ(namesIn(root.file("run1")), std::vector<std::string>{"DOORSYS.CFG"});
    struct stat st {};
    ::stat(drop.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
  RecordProperty("readings", readings);
}

}  // namespace
}  // namespace droptune
