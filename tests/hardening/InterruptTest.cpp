// Real runs on a pseudo-terminal, interrupted by SIGINT or SIGTERM at random
// moments: anywhere in a whole run, or soon after the new content has
// started. Wherever the signal lands, the drop file holds the old or the new
// complete content, no temporary file remains, and the terminal is left with
// its cursor visible.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <random>
#include <thread>

#include "support/ChildProcess.h"
#include "support/DropFileText.h"
#include "support/TempDirectory.h"
#include "support/TmuxScreen.h"

namespace droptune {
namespace {

using namespace droptune::testing;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 30;
const char kHide[] = "\x1b[?25l";
const char kShow[] = "\x1b[?25h";

std::vector<std::string> largeLines() {
  auto lines = gapLines();
  for (int k = 1; k <= 52; ++k) {
    if (k != 25) lines[k - 1] += std::string(4000, static_cast<char>('a' + k % 26));
  }
  return lines;
}

// Whether the terminal's cursor is visible after these bytes.
bool cursorShown(const std::string& terminal) {
  const auto hidden = terminal.rfind(kHide);
  const auto shown = terminal.rfind(kShow);
  return hidden == std::string::npos || (shown != std::string::npos && shown > hidden);
}

struct Node {
  TempDirectory directory;
  bool inPlace;  // as nobody, in a directory that refuses new files

  explicit Node(bool readOnlyDirectory) : inPlace(readOnlyDirectory) {
    directory.write("DOOR.SYS", joinLines(largeLines()));
    directory.write("DOORSYS.CFG", "");
    ::chmod(directory.path().c_str(), 0755);
    ::chmod(directory.file("DOOR.SYS").c_str(), inPlace ? 0666 : 0644);
  }

  ChildOptions options() const {
    return {.directory = directory.path(),
            .user = inPlace ? ChildProcess::kNobody : -1,
            .terminal = true};
  }

  // Whether the new content has started: the drop file cut for rewriting in
  // place, or the temporary file beside it.
  bool rewriteBegun(std::size_t oldSize) const {
    if (inPlace) {
      struct stat st {};
      return ::stat(directory.file("DOOR.SYS").c_str(), &st) == 0 &&
             static_cast<std::size_t>(st.st_size) != oldSize;
    }
    for (const auto& name : directory.names()) {
      if (name.find(".droptune-") != std::string::npos) return true;
    }
    return false;
  }
};

struct Tally {
  int completed = 0;
  int interrupted = 0;  // ended by the handler, status 128 + signal
  int killedEarly = 0;  // the signal came before the handler was in place
};

class InterruptTest : public ::testing::TestWithParam<bool> {
 protected:
  // One interrupted run; keeps the terminal bytes of the first one that the
  // handler ended, to look at them in a real terminal afterwards.
  // With `duringRewrite`, the delay counts from the moment the new content
  // has started (polled for, until the run ends).
  void interruptOnce(std::chrono::microseconds delay, bool duringRewrite, int signalNumber) {
    Node node(GetParam());
    ChildProcess child(node.options());
    while (duringRewrite && !child.ended() && !node.rewriteBegun(before_.size())) {
    }
    std::this_thread::sleep_for(delay);
    child.signal(signalNumber);
    const ChildResult result = child.wait();
    ASSERT_TRUE(result.finished);
    const std::string now = node.directory.read("DOOR.SYS");
    EXPECT_TRUE(now == before_ || now == after_) << "drop file of " << now.size() << " bytes";
    EXPECT_EQ(node.directory.names(), (std::vector<std::string>{"DOOR.SYS", "DOORSYS.CFG"}));
    EXPECT_TRUE(cursorShown(result.terminal));
    if (result.exitStatus == 0) {
      ++tally_.completed;
    } else if (result.exitStatus == 128 + signalNumber) {
      ++tally_.interrupted;
      if (firstInterrupted_.empty()) firstInterrupted_ = result.terminal;
    } else {
      EXPECT_EQ(result.signal, signalNumber) << "status " << result.exitStatus << " " << result.err;
      ++tally_.killedEarly;
    }
  }

  const std::string before_ = joinLines(largeLines());
  const std::string after_ = rewrittenWithoutRules(largeLines());
  Tally tally_;
  std::string firstInterrupted_;
};

TEST_P(InterruptTest, DropFileIsOldOrNewAndTheCursorComesBack) {
  // How long a whole run takes here (the quickest of three, as a busy disk
  // can stretch one), so the moments cover all of it.
  auto whole = std::chrono::microseconds::max();
  for (int i = 0; i < 3; ++i) {
    Node probe(GetParam());
    const auto start = Clock::now();
    ChildProcess clean(probe.options());
    const ChildResult result = clean.wait();
    whole = std::min(whole,
                     std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
    if (result.exitStatus == ChildProcess::kExecRefused || result.exitStatus == 126) {
      GTEST_SKIP() << "nobody cannot run the program here";
    }
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    ASSERT_EQ(probe.directory.read("DOOR.SYS"), after_);
  }

  const auto seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Half the moments anywhere in a run, half soon after the new content has
  // started, where an interrupt has most to spoil.
  std::uniform_int_distribution<long> anywhere(0, whole.count());
  std::uniform_int_distribution<long> soonAfter(0, 300);
  for (int round = 0; round < kRounds; ++round) {
    const int signalNumber = round % 2 == 0 ? SIGINT : SIGTERM;
    const bool duringRewrite = round % 4 >= 2;
    const std::chrono::microseconds delay(duringRewrite ? soonAfter(random) : anywhere(random));
    SCOPED_TRACE("signal " + std::to_string(signalNumber) + " after " +
                 std::to_string(delay.count()) + " us" + (duringRewrite ? " of the rewrite" : ""));
    interruptOnce(delay, duringRewrite, signalNumber);
  }
  RecordProperty("wholeRunMicroseconds", static_cast<int>(whole.count()));
  RecordProperty("completed", tally_.completed);
  RecordProperty("interrupted", tally_.interrupted);
  RecordProperty("killedEarly", tally_.killedEarly);
  EXPECT_GT(tally_.interrupted, 0) << "no moment fell inside the run";
  if (!firstInterrupted_.empty() && TmuxScreen::available()) {
    EXPECT_TRUE(TmuxScreen::show(firstInterrupted_).cursorVisible());
  }
}

// A run started with a signal ignored (SIGINT by nohup or a background job,
// any other by its caller) keeps it ignored: a stream of them from start to
// end changes nothing.
TEST_P(InterruptTest, ASignalTheCallerIgnoresStaysIgnored) {
  const int ignored[] = {SIGINT, SIGQUIT, SIGUSR1, SIGTERM, SIGALRM};
  for (int round = 0; round < 5; ++round) {
    const int signalNumber = ignored[round];
    SCOPED_TRACE("signal " + std::to_string(signalNumber));
    Node node(GetParam());
    ChildOptions options = node.options();
    options.ignoredSignals = {signalNumber};
    ChildProcess child(options);
    while (!child.ended()) {
      child.signal(signalNumber);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const ChildResult result = child.wait();
    if (result.exitStatus == ChildProcess::kExecRefused || result.exitStatus == 126) {
      GTEST_SKIP() << "nobody cannot run the program here";
    }
    EXPECT_EQ(result.exitStatus, 0) << "signal " << result.signal << " " << result.err;
    EXPECT_TRUE(node.directory.read("DOOR.SYS") == after_) << "the drop file is not the new one";
  }
}

// A signal the caller blocked and left pending is the caller's business: the
// run ends as if it had not come and leaves it blocked and pending for the
// program it hands over to.
TEST_P(InterruptTest, ASignalTheCallerBlockedStaysBlockedAndPending) {
  for (int signalNumber : {SIGUSR1, SIGTERM}) {
    SCOPED_TRACE("signal " + std::to_string(signalNumber));
    Node node(GetParam());
    ChildOptions options = node.options();
    options.pendingSignals = {signalNumber};
    const ChildResult result = ChildProcess(options).wait();
    if (result.exitStatus == ChildProcess::kExecRefused || result.exitStatus == 126) {
      GTEST_SKIP() << "nobody cannot run the program here";
    }
    EXPECT_EQ(result.exitStatus, 0) << "signal " << result.signal << " " << result.err;
    EXPECT_TRUE(node.directory.read("DOOR.SYS") == after_) << "the drop file is not the new one";
  }
}

INSTANTIATE_TEST_SUITE_P(Replacement, InterruptTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InPlace" : "TemporaryFile"; });

}  // namespace
}  // namespace droptune
