#include "textfile/FileReplacement.h"

#include <gtest/gtest.h>

#include "base/ErrorNumber.h"
#include "support/ErrorOf.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingSink.h"
#include "textfile/TextLineWriter.h"

namespace droptune {
namespace {

using testing::errorOf;
using testing::MemoryFileSystem;
using testing::RecordingSink;

struct ReplaceTest : ::testing::Test {
  MemoryFileSystem files;
  RecordingSink console;

  void replaceWith(const std::string& name, const std::string& text) {
    TextLineWriter writer(files, console);
    writer.replace(name);
    writer.writeLine(text);
    writer.close();
  }
};

TEST_F(ReplaceTest, NewContentTakesThePlaceOfTheOldWithItsMode) {
  files.addFile("DOOR.SYS", "old\r\n", 0640);
  replaceWith("DOOR.SYS", "new");
  EXPECT_EQ(files.contents("DOOR.SYS"), "new\r\n");
  EXPECT_EQ(files.mode("DOOR.SYS"), 0640u);
  EXPECT_EQ(files.files(), std::vector<std::string>{"DOOR.SYS"});
  EXPECT_EQ(files.openCount(), 0);
}

TEST_F(ReplaceTest, NothingReachesTheFileSystemBeforeClose) {
  files.addFile("DOOR.SYS", "old\r\n");
  {
    TextLineWriter writer(files, console);
    writer.replace("DOOR.SYS");
    const int calls = files.callCount();
    writer.writeLine("new");
    writer.writeText("more");
    EXPECT_EQ(files.callCount(), calls);
  }  // a failure on the way out: the replacement is abandoned
  EXPECT_EQ(files.contents("DOOR.SYS"), "old\r\n");
  EXPECT_EQ(files.files(), std::vector<std::string>{"DOOR.SYS"});
  EXPECT_EQ(files.openCount(), 0);
}

TEST_F(ReplaceTest, EveryFailingStepOfCloseKeepsTheOriginal) {
  struct Case {
    int step;  // write, flush, close, rename: the calls close makes
    bool shortWrite;
    int error;
  } cases[] = {{1, true, error::kDiskFull},    {1, false, error::kMediaError},
               {2, false, error::kMediaError}, {3, false, error::kMediaError},
               {4, false, error::kAcrossDevices}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    MemoryFileSystem fresh;
    fresh.addFile("DOOR.SYS", "old\r\n");
    {
      TextLineWriter writer(fresh, console);
      writer.replace("DOOR.SYS");
      writer.writeLine("new content");
      if (c.shortWrite) {
        fresh.shortWriteOnCall(fresh.callCount() + c.step, 3);
      } else {
        fresh.failCall(fresh.callCount() + c.step, c.error);
      }
      EXPECT_EQ(errorOf([&] { writer.close(); }), c.error);
    }
    EXPECT_EQ(fresh.contents("DOOR.SYS"), "old\r\n");
    EXPECT_EQ(fresh.files(), std::vector<std::string>{"DOOR.SYS"});
    EXPECT_EQ(fresh.openCount(), 0);
  }
}

TEST_F(ReplaceTest, ReadOnlyFileIsRefusedBeforeAnythingIsWritten) {
  files.addFile("DOOR.SYS", "old\r\n", 0444);
  TextLineWriter writer(files, console);
  EXPECT_EQ(errorOf([&] { writer.replace("DOOR.SYS"); }), error::kAccessDenied);
  EXPECT_EQ(files.contents("DOOR.SYS"), "old\r\n");
  EXPECT_EQ(files.files(), std::vector<std::string>{"DOOR.SYS"});
}

TEST_F(ReplaceTest, ALinkStaysALinkAndItsTargetIsReplaced) {
  files.addDirectory("real");
  files.addFile("real/DOOR.SYS", "old\r\n", 0600);
  files.addLink("DOOR.SYS", "real/DOOR.SYS");
  replaceWith("DOOR.SYS", "new");
  EXPECT_EQ(files.contents("real/DOOR.SYS"), "new\r\n");
  EXPECT_EQ(files.mode("real/DOOR.SYS"), 0600u);
  EXPECT_EQ(files.files(), std::vector<std::string>{"real/DOOR.SYS"});
}

TEST_F(ReplaceTest, ADirectoryRefusingNewFilesIsRewrittenInPlace) {
  files.addDirectory("node");
  files.addFile("node/DOOR.SYS", "old\r\n");
  files.setReadOnlyDirectory("node");
  replaceWith("node/DOOR.SYS", "new");
  EXPECT_EQ(files.contents("node/DOOR.SYS"), "new\r\n");
  EXPECT_EQ(files.files(), std::vector<std::string>{"node/DOOR.SYS"});
}

TEST_F(ReplaceTest, InPlaceRewriteThatFailsPutsTheOriginalBytesBack) {
  const std::string original = std::string(70000, 'o') + "\r\n";
  files.addDirectory("node");
  files.addFile("node/DOOR.SYS", original);
  files.setReadOnlyDirectory("node");
  {
    TextLineWriter writer(files, console);
    writer.replace("node/DOOR.SYS");
    writer.writeLine("new");
    files.shortWriteOnCall(files.callCount() + 2, 2);  // after the cut, the write
    EXPECT_EQ(errorOf([&] { writer.close(); }), error::kDiskFull);
  }
  EXPECT_EQ(files.contents("node/DOOR.SYS"), original);
  EXPECT_EQ(files.openCount(), 0);
}

}  // namespace
}  // namespace droptune
