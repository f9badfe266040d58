// Many droptune processes rewriting the same drop file at once. Each runs in
// a directory of its own whose rule file stamps line 1 with the run's number,
// so a complete drop file tells which run wrote it. While they run the drop
// file is read over and over: every reading must be the old file or one that
// a run wrote, never a mixture or a part, and afterwards no temporary file
// is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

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

// Mended: with a second hard link each run rewrites the file in place, and a
// run that read the file while another had cut it wrote back nearly empty
// lines. Runs now hold the file's lock from the first read to the last write.
TEST(ConcurrentRunTest, InPlaceRunsOnAHardLinkedFileGoOneAfterTheOther) {
  constexpr int kInPlaceRuns = 16;
  TempDirectory root;
  ASSERT_EQ(::mkdir(root.file("shared").c_str(), 0755), 0);
  std::vector<std::string> complete;
  for (int run = 1; run <= kInPlaceRuns; ++run) {
    const std::string directory = "run" + std::to_string(run);
    ASSERT_EQ(::mkdir(root.file(directory).c_str(), 0755), 0);
    root.write(directory + "/DOORSYS.CFG", "1\r\n*\r\nrun " + std::to_string(run) + "\r\n");
    complete.push_back(rewrittenWithStamp(run));
  }
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    root.write("shared/DOOR.SYS", joinLines(gapLines()));
    ::unlink(root.file("shared/LINK.SYS").c_str());
    ASSERT_EQ(::link(root.file("shared/DOOR.SYS").c_str(), root.file("shared/LINK.SYS").c_str()),
              0);
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int run = 1; run <= kInPlaceRuns; ++run) {
      children.push_back(std::make_unique<ChildProcess>(
          ChildOptions{root.file("run" + std::to_string(run)), {"../shared/DOOR.SYS"}}));
    }
    for (auto& child : children) {
      const ChildResult result = child->wait();
      EXPECT_EQ(result.exitStatus, 0) << result.err;
    }
    const std::string last = readFileBytes(root.file("shared/DOOR.SYS"));
    EXPECT_NE(std::find(complete.begin(), complete.end(), last), complete.end())
        << "a drop file no run wrote: " << last.size() << " bytes";
    EXPECT_EQ(readFileBytes(root.file("shared/LINK.SYS")), last);
    EXPECT_EQ(namesIn(root.file("shared")), (std::vector<std::string>{"DOOR.SYS", "LINK.SYS"}));
  }
}

// A lock held elsewhere is waited for, a few seconds at most; then the run
// ends with 70 and the file as it was.
TEST(ConcurrentRunTest, ALockHeldElsewhereIsWaitedForBoundedly) {
  for (bool released : {true, false}) {
    SCOPED_TRACE(released ? "let go after a moment" : "held on");
    TempDirectory node;
    node.write("DOOR.SYS", joinLines(gapLines()));
    node.write("DOORSYS.CFG", "");
    const int held = ::open(node.file("DOOR.SYS").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    ChildProcess child({node.path(), {}});
    if (released) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_FALSE(child.ended()) << "did not wait";
      ::close(held);
    }
    const ChildResult result = child.wait();
    const auto took = std::chrono::steady_clock::now() - start;
    if (!released) ::close(held);
    if (released) {
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(node.read("DOOR.SYS"), rewrittenWithoutRules(gapLines()));
    } else {
      EXPECT_EQ(result.exitStatus, 70);
      EXPECT_TRUE(result.err.starts_with("Error 70 at pgm-ctr: 110\n")) << result.err;
      EXPECT_EQ(node.read("DOOR.SYS"), joinLines(gapLines()));
      EXPECT_GE(took, std::chrono::milliseconds(4500));
      EXPECT_LT(took, std::chrono::seconds(15));
    }
  }
}

}  // namespace
}  // namespace droptune
