// Held signals wait and act when allowed; the guard's handler itself ends
// the process, so it is tried on a child (tests/hardening).
#include "platform/posix/SignalGuard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "support/TempDirectory.h"

namespace droptune::posix {
namespace {

// Set by the test's handler; a signal handler can reach nothing else.
volatile sig_atomic_t caught = 0;

TEST(SignalGuardTest, AHeldSignalWaitsAndActsWhenAllowed) {
  SignalGuard guard;
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = [](int) { caught = 1; };
  ASSERT_EQ(::sigaction(SIGTERM, &action, &previous), 0);
  caught = 0;
  guard.hold();
  ::raise(SIGTERM);
  EXPECT_EQ(caught, 0) << "acted on the signal while held";
  guard.allow();
  EXPECT_EQ(caught, 1) << "the signal was lost";
  caught = 0;
  ::raise(SIGTERM);
  EXPECT_EQ(caught, 1) << "still held after allow";
  ::sigaction(SIGTERM, &previous, nullptr);
}

// Mended: allow unblocked every handled signal, so a signal the caller had
// blocked and left pending acted after a rewrite in place, and a program
// started afterwards inherited a mask the caller never set.
TEST(SignalGuardTest, AllowPutsBackTheCallersMaskWithItsPendingSignal) {
  SignalGuard guard;
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = [](int) { caught = 1; };
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  sigset_t usr1;
  sigset_t before;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(::sigprocmask(SIG_BLOCK, &usr1, &before), 0);
  caught = 0;
  ::raise(SIGUSR1);
  guard.hold();
  guard.allow();
  EXPECT_EQ(caught, 0) << "the caller's blocked signal acted";
  sigset_t now;
  sigset_t pending;
  ::sigprocmask(SIG_SETMASK, nullptr, &now);
  ::sigpending(&pending);
  EXPECT_TRUE(sigismember(&now, SIGUSR1)) << "the caller's block was lifted";
  EXPECT_FALSE(sigismember(&now, SIGTERM)) << "a signal the caller allowed stays blocked";
  EXPECT_TRUE(sigismember(&pending, SIGUSR1)) << "the caller's pending signal was lost";
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  EXPECT_EQ(caught, 1);
  ::sigaction(SIGUSR1, &previous, nullptr);
}

bool handledByTheGuard(int signalNumber) {
  struct sigaction current {};
  ::sigaction(signalNumber, nullptr, &current);
  return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

// Blocking does the job of a handler for the few calls of a hold, so a
// handler is set only where something outside a hold needs putting right:
// a named file watched, or a terminal. Ended, the guard hands back the
// caller's handling.
TEST(SignalGuardTest, HandlersOnlyWhereBlockingCannotDoTheJob) {
  {
    SignalGuard guard;
    EXPECT_FALSE(handledByTheGuard(SIGTERM)) << "a handler from the start";
    guard.hold();
    guard.watchTemporary("a-name-given-in-a-hold");
    guard.watchTemporary("");
    guard.allow();
    EXPECT_FALSE(handledByTheGuard(SIGTERM)) << "a handler for a name watched in a hold";
    guard.watchTemporary("a-name-watched-outside-a-hold");
    EXPECT_TRUE(handledByTheGuard(SIGTERM));
    EXPECT_TRUE(handledByTheGuard(SIGRTMIN + 1));
    guard.watchTemporary("");
  }
  EXPECT_FALSE(handledByTheGuard(SIGTERM)) << "not handed back";
  {
    SignalGuard guard;
    guard.watchTerminal(STDERR_FILENO, "");
    EXPECT_TRUE(handledByTheGuard(SIGTERM));
    guard.watchTerminal(kNoTerminal, {});
  }
  EXPECT_FALSE(handledByTheGuard(SIGTERM)) << "not handed back";
}

// With no handler the signal would end the process by itself, not with its
// status; allow ends it as the handler would, the watched file removed.
TEST(SignalGuardTest, ASignalHeldWithoutAHandlerEndsTheRunWithItsStatusWhenAllowed) {
  testing::TempDirectory directory;
  directory.write(".droptune-named", "");
  const std::string path = directory.file(".droptune-named");
  EXPECT_EXIT(
      {
        SignalGuard guard;
        guard.hold();
        guard.watchTemporary(path);
        ::raise(SIGTERM);
        guard.allow();
        ::_exit(0);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_FALSE(directory.exists(".droptune-named")) << "the watched file was left";
}

// A name given in a hold and still watched when the hold ends, or when a
// terminal comes to be watched in it, is the handler's to remove from then on.
TEST(SignalGuardTest, ANameWatchedInAHoldIsTheHandlersOnceItCanAct) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "a terminal watched in the hold" : "the hold ended");
    testing::TempDirectory directory;
    directory.write(".droptune-named", "");
    const std::string path = directory.file(".droptune-named");
    EXPECT_EXIT(
        {
          SignalGuard guard;
          guard.hold();
          guard.watchTemporary(path);
          if (terminal) guard.watchTerminal(STDERR_FILENO, "");
          guard.allow();
          // From another process: one the program raises itself is its own
          // fault, which ends it by the signal.
          const pid_t self = ::getpid();
          if (::fork() == 0) {
            ::kill(self, SIGTERM);
            ::_exit(0);
          }
          for (;;) ::pause();
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_FALSE(directory.exists(".droptune-named")) << "the watched file was left";
  }
}

}  // namespace
}  // namespace droptune::posix
