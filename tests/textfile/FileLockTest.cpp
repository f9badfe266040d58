#include "textfile/FileLock.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/ErrorNumber.h"
#include "base/ErrorPlace.h"
#include "support/ErrorOf.h"
#include "support/FakeTickClock.h"
#include "support/MemoryFileSystem.h"

namespace droptune {
namespace {

using testing::errorOf;
using testing::FakeTickClock;
using testing::MemoryFileSystem;
using testing::Op;

struct FileLockTest : ::testing::Test {
  MemoryFileSystem files;
  FakeTickClock clock;
  const std::uint32_t waitTicks =
      static_cast<std::uint32_t>(std::ceil(FileLock::kWaitSeconds * TickClock::kTicksPerSecond));
};

// The wait is counted on the tick clock, from the first refusal: five
// seconds of ticks, then 70, with few tries however long the wait.
TEST_F(FileLockTest, AHeldLockIsWaitedForFiveSecondsOfTicksThen70) {
  files.addFile("DOOR.SYS", "x");
  files.holdLockElsewhere("DOOR.SYS");
  FileLock lock(files, clock);
  EXPECT_EQ(errorOf([&] { lock.acquire("DOOR.SYS", ErrorPlace::kReaderOpenDropFile); }),
            error::kWriteProtected);
  EXPECT_GE(clock.now(), waitTicks);
  EXPECT_LT(clock.now(), waitTicks + 17) << "no longer than one pause past the wait";
  EXPECT_LT(files.count(Op::kTryLock), 20);
  EXPECT_FALSE(lock.locked());
}

TEST_F(FileLockTest, AFreeLockIsTakenAtOnceAndHeldUntilTheEnd) {
  files.addFile("DOOR.SYS", "x");
  {
    FileLock lock(files, clock);
    lock.acquire("DOOR.SYS", ErrorPlace::kReaderOpenDropFile);
    EXPECT_TRUE(lock.locked());
    EXPECT_TRUE(files.lockHeld("DOOR.SYS"));
    EXPECT_EQ(clock.idles(), 0);
    EXPECT_EQ(lock.held().status.kind, EntryKind::kFile);
    // A second run is refused for as long as this one holds it.
    FakeTickClock other;
    FileLock second(files, other);
    EXPECT_EQ(errorOf([&] { second.acquire("DOOR.SYS", ErrorPlace::kReaderOpenDropFile); }),
              error::kWriteProtected);
  }
  EXPECT_FALSE(files.lockHeld("DOOR.SYS"));
  EXPECT_EQ(files.openCount(), 0);
}

// The name a link stands for is found once: the file held is the target,
// in its own directory.
TEST_F(FileLockTest, ALinkIsFollowedOnceToTheFileHeld) {
  files.addDirectory("real");
  files.addFile("real/DOOR.SYS", "x");
  files.addLink("DOOR.SYS", "real/DOOR.SYS");
  FileLock lock(files, clock);
  lock.acquire("DOOR.SYS", ErrorPlace::kReaderOpenDropFile);
  EXPECT_EQ(lock.held().directory, "real/");
  EXPECT_EQ(lock.held().name, "DOOR.SYS");
  EXPECT_TRUE(files.lockHeld("real/DOOR.SYS"));
}

TEST_F(FileLockTest, WithoutLocksTheFileIsHeldUnlocked) {
  files.addFile("DOOR.SYS", "x");
  files.withoutLocks();
  FileLock lock(files, clock);
  lock.acquire("DOOR.SYS", ErrorPlace::kReaderOpenDropFile);
  EXPECT_FALSE(lock.locked());
  EXPECT_GE(lock.held().handle, 0);
}

}  // namespace
}  // namespace droptune
