// Every signal that ends a process by default, sent while the run stands
// still (strace holds one system call back) where an interrupt has most to
// spoil: in place, while the new content is written over the old; with a
// new file, as it is given its name just before the rename. The signal waits
// for the rewrite, or for the rename, and acts then. The run ends with
// 128 + the signal, the drop file whole and new, no temporary file left,
// also when the terminal it draws on is stopped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/ChildProcess.h"
#include "support/DropFileText.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

using namespace droptune::testing;

const int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTRAP, SIGUSR1,
                        SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM,
                        SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGRTMIN + 1};

struct Node {
  TempDirectory directory;
  bool inPlace;

  explicit Node(bool hardLinked) : inPlace(hardLinked) {
    directory.write("DOOR.SYS", joinLines(gapLines()));
    directory.write("DOORSYS.CFG", "");
    if (inPlace) ::link(directory.file("DOOR.SYS").c_str(), directory.file("LINK.SYS").c_str());
  }

  std::vector<std::string> names() const {
    if (inPlace) return {"DOOR.SYS", "DOORSYS.CFG", "LINK.SYS"};
    return {"DOOR.SYS", "DOORSYS.CFG"};
  }
};

// The system call `pid` stands in, -1 when it runs or cannot be told.
long currentCall(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return in >> number ? number : -1;
}

// Waits until `pid` has its own handler for `signalNumber`, so that a
// signal sent then meets the program and not the default of a process still
// starting (a sanitized program on a loaded machine takes a while).
bool handlerInstalled(pid_t pid, int signalNumber) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (!line.starts_with("SigCgt:")) continue;
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      if (caught & (1ULL << (signalNumber - 1))) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool straceWorks() {
  return runDroptune({.wrapper = {"strace", "-qq", "-o", "/dev/null", "true"}}).exitStatus == 0;
}

TEST(StalledInterruptTest, EverySignalThatWouldEndTheRunLeavesTheDropFileWhole) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace here";
  const std::string after = rewrittenWithoutRules(gapLines());
  for (bool inPlace : {true, false}) {
    // In place the content is written with pwrite64; a new file is named
    // with linkat.
    const char* stalled = inPlace ? "pwrite64" : "linkat";
    const long stalledNumber = inPlace ? SYS_pwrite64 : SYS_linkat;
    for (int signalNumber : kSignals) {
      SCOPED_TRACE(std::string(inPlace ? "in place, " : "new file, ") + "signal " +
                   std::to_string(signalNumber));
      Node node(inPlace);
      ChildOptions options{.directory = node.directory.path()};
      options.wrapper = {"strace", "-qq",
                         "-o",     "/dev/null",
                         "-e",     std::string("trace=") + stalled,
                         "-e",     std::string("inject=") + stalled + ":delay_enter=150000"};
      ChildProcess child(options);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      pid_t program = -1;
      while (std::chrono::steady_clock::now() < deadline && !child.ended()) {
        program = child.programPid();
        if (program > 0 && currentCall(program) == stalledNumber) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_GT(program, 0);
      ::kill(program, signalNumber);
      const ChildResult result = child.wait(std::chrono::seconds(10));
      ASSERT_TRUE(result.finished);
      EXPECT_EQ(result.exitStatus, 128 + signalNumber) << result.err;
      EXPECT_EQ(node.directory.read("DOOR.SYS"), after);
      EXPECT_EQ(node.directory.names(), node.names());
      if (inPlace) {
        EXPECT_EQ(node.directory.read("LINK.SYS"), after);
      }
    }
  }
}

// Mended: on a terminal stopped with Ctrl-S (XOFF) the handler's write of
// the cursor blocked with every signal masked, and nothing but SIGKILL ended
// the run. The way out now waits for the terminal a moment, then goes.
TEST(StalledInterruptTest, ATerminalStoppedWithCtrlSCannotHoldTheRunAgainstASignal) {
  Node node(false);
  ChildOptions options{.directory = node.directory.path(), .terminal = true};
  options.terminalStopped = true;
  ChildProcess child(options);
  ASSERT_TRUE(handlerInstalled(child.programPid(), SIGTERM));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_FALSE(child.ended()) << "the stopped terminal did not hold the run";
  child.signal(SIGTERM);
  const ChildResult result = child.wait(std::chrono::seconds(3));
  ASSERT_TRUE(result.finished) << "SIGTERM could not end the run";
  EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
  EXPECT_EQ(node.directory.read("DOOR.SYS"), joinLines(gapLines()));
  EXPECT_EQ(node.directory.names(), node.names());
}

// Mended: the terminal's own signals come from the kernel, as a crash's do,
// and were taken for one: Ctrl-C ended the run by the signal (Ctrl-\ with a
// core dump) instead of with its status. The run waits for a lock held here
// so that the keys reach it mid-run.
TEST(StalledInterruptTest, ACallerAtTheTerminalEndsTheRunWithItsStatus) {
  const struct {
    const char* key;
    int signalNumber;
  } kKeys[] = {{"\x03", SIGINT}, {"\x1c", SIGQUIT}};
  for (const auto& key : kKeys) {
    SCOPED_TRACE("signal " + std::to_string(key.signalNumber));
    Node node(true);
    const int held = ::open(node.directory.file("DOOR.SYS").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ChildProcess child({.directory = node.directory.path(), .terminal = true});
    ASSERT_TRUE(handlerInstalled(child.programPid(), key.signalNumber));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_FALSE(child.ended()) << "the run did not wait for the lock";
    child.type(key.key);
    const ChildResult result = child.wait(std::chrono::seconds(3));
    ::close(held);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 128 + key.signalNumber);
    EXPECT_EQ(node.directory.read("DOOR.SYS"), joinLines(gapLines()));
    EXPECT_EQ(node.directory.names(), node.names());
  }
}

}  // namespace
}  // namespace droptune
