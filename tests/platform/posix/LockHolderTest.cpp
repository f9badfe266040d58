#include "platform/posix/LockHolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "support/TempDirectory.h"

namespace droptune::posix {
namespace {

std::string named(long pid) { return pid == 1234 ? "sbbs" : ""; }

TEST(LockHolderTest, TheFirstHolderOfTheFileIsNamedFromProcLocks) {
  const std::string locks =
      "1: POSIX  ADVISORY  WRITE 77 08:02:131073 0 EOF\n"     // another device
      "2: FLOCK  ADVISORY  WRITE 88 08:01:131074 0 EOF\n"     // another inode
      "3: OFDLCK ADVISORY  WRITE -1 08:01:131073 0 EOF\n"     // no process to name
      "3: -> FLOCK  ADVISORY  WRITE 99 08:01:131073 0 EOF\n"  // a waiter
      "4: FLOCK  ADVISORY  WRITE 1234 08:01:131073 0 EOF\n";  // the holder
  const struct {
    const char* name;
    std::string locks;
    long ownPid;
    const char* holder;
  } cases[] = {
      {"holder with a name", locks, 1, "process 1234 (sbbs)"},
      {"holder without a name", "1: FLOCK ADVISORY WRITE 555 08:01:131073 0 EOF\n", 1,
       "process 555"},
      {"only this process", "1: FLOCK ADVISORY WRITE 42 08:01:131073 0 EOF\n", 42, ""},
      {"only an OFD lock", "1: OFDLCK ADVISORY WRITE -1 08:01:131073 0 EOF\n", 1, ""},
      {"hexadecimal device numbers", "1: FLOCK ADVISORY WRITE 7 fd:0a:131073 0 EOF\n", 1,
       ""},  // not 08:01
      {"cut short", "1: FLOCK ADVISORY WRITE 7\n", 1, ""},
      {"nothing", "", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lockHolderIn(c.locks, 8, 1, 131073, c.ownPid, named), c.holder);
  }
  EXPECT_EQ(lockHolderIn("1: FLOCK ADVISORY WRITE 7 fd:0a:5 0 EOF\n", 0xfd, 0x0a, 5, 1, named),
            "process 7");
}

// On Linux, a lock this test's child holds is found with the child's name.
TEST(LockHolderTest, AFlockHeldByAnotherProcessIsFoundOnThisHost) {
  if (::access("/proc/locks", R_OK) != 0) GTEST_SKIP() << "no /proc/locks on this host";
  testing::TempDirectory directory;
  directory.write("DOOR.SYS", "x\r\n");
  const std::string path = directory.file("DOOR.SYS");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    ::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const int fd = ::open(path.c_str(), O_RDONLY);
  const std::string holder = lockHolderOf(fd);
  ::close(fd);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(holder.rfind("process " + std::to_string(child) + " (", 0), 0u) << holder;
}

}  // namespace
}  // namespace droptune::posix
