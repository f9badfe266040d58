/*
 * Exercises the extra name under which a door finds the converted drop file. standing() tells what
 * already bears that name, make() puts a copy there, doorContent() returns what the door changed
 * in it, and remove() takes it away. remove() is also called after a refused or failed make(),
 * where it must return 0 and leave other files alone.
 */
#include "companion/DoorName.h"

#include <gtest/gtest.h>

#include <string>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "support/ErrorOf.h"
#include "support/MemoryFileSystem.h"

namespace droptune {
namespace {

using namespace droptune::testing;

// The fake keeps one name per file, so the name is always a copy here; the
// link is the POSIX host's and is run on the disk by the door's own runs.
struct DoorNameTest : ::testing::Test {
  MemoryFileSystem files;

  DoorNameTest() {
    files.addDirectory("NODE1");
    files.addFile("NODE1/DOOR.SYS", "converted\r\n", 0640);
  }
};

TEST_F(DoorNameTest, AFreeNameGetsACopyThatTheDoorsChangesCanBeReadFromAndThatGoesAfter) {
  DoorName name(files, "NODE1/DOOR.SYS", "door.sys");
  EXPECT_EQ(name.path(), "NODE1/door.sys");
  EXPECT_EQ(name.standing(), DoorName::Standing::kFree);
  EXPECT_EQ(name.make(), DoorName::Made::kCopy);
  EXPECT_EQ(files.contents("NODE1/door.sys"), "converted\r\n");
  EXPECT_EQ(files.mode("NODE1/door.sys"), 0640U);
  EXPECT_EQ(name.doorContent(), std::nullopt);  // the door changed nothing
  // Plays the door writing to its file. The content now differs from what make() copied, so
  // doorContent() returns it.
  files.addFile("NODE1/door.sys", "the door's\r\n");
  EXPECT_EQ(name.doorContent(), "the door's\r\n");
  EXPECT_EQ(name.remove(), 0);
  EXPECT_FALSE(files.exists("NODE1/door.sys"));
  EXPECT_EQ(files.contents("NODE1/DOOR.SYS"), "converted\r\n");
  EXPECT_EQ(files.openCount(), 0);
}

TEST_F(DoorNameTest, TheDropFilesOwnNameIsLeftAsItIs) {
  DoorName name(files, "NODE1/DOOR.SYS", "DOOR.SYS");
  EXPECT_EQ(name.standing(), DoorName::Standing::kTheDropFile);
  // Nothing is made here, so remove() has nothing of its own to take away; deleting by name would
  // lose the drop file itself.
  EXPECT_EQ(name.make(), DoorName::Made::kNothing);
  EXPECT_EQ(name.doorContent(), std::nullopt);
  EXPECT_EQ(name.remove(), 0);
  EXPECT_TRUE(files.exists("NODE1/DOOR.SYS"));
}

TEST_F(DoorNameTest, AnotherFileOfThatNameIsRefusedAndNeverTouched) {
  files.addFile("NODE1/door.sys", "last caller's\r\n");
  DoorName name(files, "NODE1/DOOR.SYS", "door.sys");
  EXPECT_EQ(name.standing(), DoorName::Standing::kAnotherFile);
  EXPECT_EQ(errorOf([&] { name.make(); }), error::kFileExists);
  // make() threw before creating anything, so remove() must not take the file found under that
  // name for its own copy.
  EXPECT_EQ(name.remove(), 0);
  EXPECT_EQ(files.contents("NODE1/door.sys"), "last caller's\r\n");
  EXPECT_EQ(name.refusal(),
            "--name door.sys: NODE1/door.sys exists and is another file; it is not overwritten");
}

TEST_F(DoorNameTest, ACopyThatFailsLeavesNothingBehind) {
  // nth counts the calls of that operation on the disk. The copy's close is the second one, so a
  // change to the order or number of closes in make() needs a new number here.
  const struct {
    std::string name;
    Op op;
    int nth;
    int error;
  } cases[] = {
      {"create", Op::kCreateExclusive, 1, error::kAccessDenied},
      {"write", Op::kWrite, 1, error::kDiskFull},
      {"close of the copy", Op::kClose, 2, error::kMediaError},
      {"read", Op::kReadAt, 1, error::kMediaError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own disk, so neither call counts nor an armed fault carry over to the
    // next.
    MemoryFileSystem disk;
    disk.addDirectory("NODE1");
    disk.addFile("NODE1/DOOR.SYS", "converted\r\n");
    disk.failNth(c.op, c.nth, c.error);
    DoorName name(disk, "NODE1/DOOR.SYS", "door.sys");
    EXPECT_EQ(errorOf([&] { name.make(); }), c.error);
    EXPECT_FALSE(disk.exists("NODE1/door.sys"));
    EXPECT_EQ(disk.openCount(), 0);
    EXPECT_EQ(name.remove(), 0);
  }
}

TEST_F(DoorNameTest, ANameInTheCurrentDirectoryAndANameTheDoorRemovedItself) {
  files.addFile("DOOR.SYS", "here\r\n");
  DoorName name(files, "DOOR.SYS", "door.sys");
  // With no directory in the drop file's path, the name stands alone without a separator.
  EXPECT_EQ(name.path(), "door.sys");
  EXPECT_EQ(name.make(), DoorName::Made::kCopy);
  EXPECT_EQ(files.remove("door.sys"), 0);
  // A copy that has vanished counts as no change, and removing it again is no error.
  EXPECT_EQ(name.doorContent(), std::nullopt);
  EXPECT_EQ(name.remove(), 0);
}

}  // namespace
}  // namespace droptune
