// Held signals wait and act when allowed; the guard's handler itself ends
// the process, so it is tried on a child (tests/hardening).
#include "platform/posix/SignalGuard.h"

#include <gtest/gtest.h>
#include <signal.h>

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

}  // namespace
}  // namespace droptune::posix
