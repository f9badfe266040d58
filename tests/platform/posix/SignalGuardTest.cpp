// Held signals wait and act when allowed; the guard's handler itself ends
// the process, so it is tried on a child (tests/hardening).
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/posix/SignalGuard.h"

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

}  // namespace
}  // namespace droptune::posix
