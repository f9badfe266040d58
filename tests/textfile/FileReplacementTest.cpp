#include "textfile/FileReplacement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "support/ErrorOf.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingInterrupts.h"
#include "textfile/TextLineWriter.h"

namespace droptune {
namespace {

using testing::errorOf;
using testing::MemoryFileSystem;
using testing::Op;
using testing::opName;
using testing::RecordingInterrupts;

struct FileReplacementTest : ::testing::Test {
  MemoryFileSystem files;
  RecordingInterrupts interrupts{files};

  void replaceWith(const std::string& name, const std::string& text) {
    TextLineWriter writer(files, interrupts, name);
    writer.writeLine(text);
    writer.close();
  }
};

TEST_F(FileReplacementTest, NewContentTakesThePlaceOfTheOldWithItsMode) {
  files.addFile("DOOR.SYS", "old\r\n", 0640);
  replaceWith("DOOR.SYS", "new");
  EXPECT_EQ(files.contents("DOOR.SYS"), "new\r\n");
  EXPECT_EQ(files.mode("DOOR.SYS"), 0640u);
  EXPECT_EQ(files.files(), std::vector<std::string>{"DOOR.SYS"});
  EXPECT_EQ(files.openCount(), 0);
}

TEST_F(FileReplacementTest, NothingReachesTheFileSystemBeforeClose) {
  files.addFile("DOOR.SYS", "old\r\n");
  {
    TextLineWriter writer(files, interrupts, "DOOR.SYS");
    const int calls = files.callCount();
    writer.writeLine("new");
    writer.writeText("more");
    EXPECT_EQ(files.callCount(), calls);
  }  // a failure on the way out: the replacement is abandoned
  EXPECT_EQ(files.contents("DOOR.SYS"), "old\r\n");
  EXPECT_EQ(files.files(), std::vector<std::string>{"DOOR.SYS"});
  EXPECT_EQ(files.openCount(), 0);
}

TEST_F(FileReplacementTest, EveryFailingStepOfCloseKeepsTheOriginal) {
  struct Case {
    Op op;  // one of the calls close makes
    bool shortWrite;
    int error;
  } cases[] = {
      {Op::kWrite, true, error::kDiskFull},    {Op::kWrite, false, error::kMediaError},
      {Op::kFlush, false, error::kMediaError}, {Op::kGiveName, false, error::kDiskFull},
      {Op::kClose, false, error::kMediaError}, {Op::kRename, false, error::kAcrossDevices}};
  for (const auto& c : cases) {
    SCOPED_TRACE(opName(c.op));
    MemoryFileSystem fresh;
    RecordingInterrupts freshInterrupts(fresh);
    fresh.addFile("DOOR.SYS", "old\r\n");
    {
      TextLineWriter writer(fresh, freshInterrupts, "DOOR.SYS");
      writer.writeLine("new content");
      if (c.shortWrite) {
        fresh.shortWrite(fresh.count(Op::kWrite) + 1, 3);
      } else {
        fresh.failNext(c.op, c.error);
      }
      EXPECT_EQ(errorOf([&] { writer.close(); }), c.error);
    }
    EXPECT_EQ(fresh.contents("DOOR.SYS"), "old\r\n");
    EXPECT_EQ(fresh.files(), std::vector<std::string>{"DOOR.SYS"});
    EXPECT_EQ(fresh.openCount(), 0);
    EXPECT_EQ(freshInterrupts.temporary(), "");
  }
}

// A large new file beside the original takes its content in steps as it
// grows; a failing step shows only at close, as one write of everything
// would have failed there: bytes written before make it a short write.
TEST_F(FileReplacementTest, ALargeNewFileIsWrittenInStepsAndAFailedStepReportsAtClose) {
  const std::string line(998, 'x');  // 1,000 bytes with its line end
  constexpr int kLines = 150;        // steps at 64 KiB: two, then the rest at close
  struct Case {
    const char* what;
    int nth;  // the write that fails, 0 for none
    bool shortWrite;
    int error;
    ErrorPlace place;
  } cases[] = {
      {"no failure", 0, false, 0, ErrorPlace::kReplaceWrite},
      {"first step refused", 1, false, error::kMediaError, ErrorPlace::kReplaceWrite},
      {"second step refused", 2, false, error::kMediaError, ErrorPlace::kReplaceShortWrite},
      {"second step short", 2, true, error::kDiskFull, ErrorPlace::kReplaceShortWrite},
      {"last write refused", 3, false, error::kMediaError, ErrorPlace::kReplaceShortWrite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fresh;
    RecordingInterrupts freshInterrupts(fresh);
    fresh.addFile("DOOR.SYS", "old\r\n");
    std::optional<RunError> failure;
    {
      TextLineWriter writer(fresh, freshInterrupts, "DOOR.SYS");
      if (c.shortWrite) fresh.shortWrite(c.nth, 3);
      if (!c.shortWrite && c.nth != 0) fresh.failNth(Op::kWrite, c.nth, c.error);
      for (int i = 0; i < kLines; ++i) writer.writeLine(line);  // raises nothing
      EXPECT_EQ(fresh.count(Op::kWrite), c.nth == 0 || c.nth > 2 ? 2 : c.nth);
      try {
        writer.close();
      } catch (const RunError& raised) {
        failure = raised;
      }
    }
    EXPECT_EQ(fresh.openCount(), 0);
    EXPECT_EQ(freshInterrupts.temporary(), "");
    if (c.nth == 0) {
      ASSERT_FALSE(failure.has_value());
      std::string expected;
      for (int i = 0; i < kLines; ++i) expected += line + "\r\n";
      EXPECT_EQ(fresh.contents("DOOR.SYS"), expected);
      EXPECT_EQ(fresh.count(Op::kWrite), 3);
      continue;
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number(), c.nth == 1 ? c.error : error::kDiskFull);
    EXPECT_EQ(failure->place(), c.place);
    EXPECT_EQ(fresh.contents("DOOR.SYS"), "old\r\n");
    EXPECT_EQ(fresh.files(), std::vector<std::string>{"DOOR.SYS"});
  }
}

TEST_F(FileReplacementTest, AccessListAndAttributesGoToTheNewFileOrTheFileIsRewrittenInPlace) {
  for (bool takeable : {true, false}) {
    SCOPED_TRACE(takeable ? "the new file takes them" : "the new file cannot take them");
    MemoryFileSystem fresh;
    fresh.addFile("DOOR.SYS", "old\r\n", 0660);
    fresh.setAccess("DOOR.SYS", "user:nobody:rw- user.origin=bbs", takeable);
    RecordingInterrupts recorded(fresh);
    {
      TextLineWriter writer(fresh, recorded, "DOOR.SYS");
      writer.writeLine("new");
      writer.close();
    }
    EXPECT_EQ(fresh.contents("DOOR.SYS"), "new\r\n");
    EXPECT_EQ(fresh.access("DOOR.SYS"), "user:nobody:rw- user.origin=bbs");
    EXPECT_EQ(fresh.mode("DOOR.SYS"), 0660u);
    EXPECT_EQ(fresh.files(), std::vector<std::string>{"DOOR.SYS"});
    const bool renamed = recorded.trace().find("rename") != std::string::npos;
    EXPECT_EQ(renamed, takeable);
  }
}

TEST_F(FileReplacementTest, ReadOnlyFileIsRefusedBeforeAnythingIsWritten) {
  files.addFile("DOOR.SYS", "old\r\n", 0444);
  EXPECT_EQ(errorOf([&] { TextLineWriter writer(files, interrupts, "DOOR.SYS"); }),
            error::kAccessDenied);
  EXPECT_EQ(files.contents("DOOR.SYS"), "old\r\n");
  EXPECT_EQ(files.files(), std::vector<std::string>{"DOOR.SYS"});
}

TEST_F(FileReplacementTest, ALinkStaysALinkAndItsTargetIsReplaced) {
  files.addDirectory("real");
  files.addFile("real/DOOR.SYS", "old\r\n", 0600);
  files.addLink("DOOR.SYS", "real/DOOR.SYS");
  replaceWith("DOOR.SYS", "new");
  EXPECT_EQ(files.contents("real/DOOR.SYS"), "new\r\n");
  EXPECT_EQ(files.mode("real/DOOR.SYS"), 0600u);
  EXPECT_EQ(files.files(), std::vector<std::string>{"real/DOOR.SYS"});
}

TEST_F(FileReplacementTest, ADirectoryRefusingNewFilesIsRewrittenInPlace) {
  files.addDirectory("node");
  files.addFile("node/DOOR.SYS", "old\r\n");
  files.setReadOnlyDirectory("node");
  replaceWith("node/DOOR.SYS", "new");
  EXPECT_EQ(files.contents("node/DOOR.SYS"), "new\r\n");
  EXPECT_EQ(files.files(), std::vector<std::string>{"node/DOOR.SYS"});
}

TEST_F(FileReplacementTest, InPlaceRewriteThatFailsPutsTheOriginalBytesBack) {
  const std::string original = std::string(70000, 'o') + "\r\n";
  files.addDirectory("node");
  files.addFile("node/DOOR.SYS", original);
  files.setReadOnlyDirectory("node");
  {
    TextLineWriter writer(files, interrupts, "node/DOOR.SYS");
    writer.writeLine("new");
    files.shortWrite(1, 2);      // the new content
    files.shortWrite(2, 50000);  // the original put back: the rest needs another write
    EXPECT_EQ(errorOf([&] { writer.close(); }), error::kDiskFull);
  }
  EXPECT_EQ(files.contents("node/DOOR.SYS"), original);
  EXPECT_EQ(files.openCount(), 0);
  // Held through the put-back too: the file is whole before an interrupt acts.
  EXPECT_THAT(interrupts.trace(),
              ::testing::EndsWith(
                  "entryStatus, reserve, hold, writeAt, writeAt, writeAt, allow, close, close"));
}

// Mended: under a file-size limit or on a full disk the rewrite in place was
// cut short and the put-back could fail too. Now a limit or a disk that
// cannot take the larger of the two contents stops the rewrite before
// anything is written.
TEST_F(FileReplacementTest, InPlaceRewriteStartsOnlyWhereTheLargerContentFits) {
  const std::string small = "old\r\n";
  const std::string large = std::string(1000, 'o') + "\r\n";
  const struct {
    const char* what;
    std::string before, after;
    std::size_t limit, room;  // 0: none
    int error;
  } cases[] = {
      {"limit one byte below the new size", small, large, large.size() - 1, 0, error::kDiskFull},
      {"limit below the old size", large, small, large.size() - 1, 0, error::kDiskFull},
      {"limit at the larger size", small, large, large.size(), 0, 0},
      {"room for the old content only", small, large, 0, large.size() - 1, error::kDiskFull},
      {"room for the larger content", large, small, 0, large.size(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fresh;
    fresh.addDirectory("node");
    fresh.addFile("node/DOOR.SYS", c.before);
    fresh.setReadOnlyDirectory("node");
    if (c.limit > 0) fresh.limitFileSize(c.limit);
    if (c.room > 0) fresh.limitRoom(c.room);
    RecordingInterrupts recorded(fresh);
    {
      TextLineWriter writer(fresh, recorded, "node/DOOR.SYS");
      writer.writeText(c.after);
      EXPECT_EQ(errorOf([&] { writer.close(); }), c.error);
    }
    EXPECT_EQ(fresh.contents("node/DOOR.SYS"), c.error == 0 ? c.after : c.before);
    if (c.error != 0) {
      EXPECT_EQ(fresh.count(Op::kWriteAt), 0) << "written before it could fail";
    }
    EXPECT_FALSE(recorded.held());
  }
}

// A cut that fails every time: a file that grows needs none, one that
// shrinks is put back whole, never the old bytes with the new tail.
TEST_F(FileReplacementTest, InPlaceRewriteWhoseCutsAllFailIsNeverTorn) {
  const std::string small = "old\r\n";
  const std::string large = std::string(300, 'n') + "\r\n";
  for (bool grows : {true, false}) {
    SCOPED_TRACE(grows ? "grows" : "shrinks");
    MemoryFileSystem fresh;
    fresh.addDirectory("node");
    fresh.addFile("node/DOOR.SYS", grows ? small : large);
    fresh.setReadOnlyDirectory("node");
    fresh.failEvery(Op::kSetLength, error::kMediaError);
    {
      TextLineWriter writer(fresh, interrupts, "node/DOOR.SYS");
      writer.writeText(grows ? large : small);
      EXPECT_EQ(errorOf([&] { writer.close(); }), grows ? 0 : error::kMediaError);
    }
    EXPECT_EQ(fresh.contents("node/DOOR.SYS"), large);
  }
}

// Unnamed, the new file needs no watching until it gets its name just
// before the rename, and interrupts wait from there to the rename; named
// from the start, it is watched before it exists.
TEST_F(FileReplacementTest, TheTemporaryFileIsWatchedBeforeItHasANameUntilItIsGone) {
  const struct {
    bool unnamed;
    const char* replaced;
    const char* abandoned;
  } cases[] = {
      {true,
       "createUnnamed, copyAttributes, copyAccess, write, flush, hold, watch .droptune-t1, "
       "giveName, close, entryStatus, rename, unwatch, allow, flushDirectory, close, close",
       "createUnnamed, copyAttributes, copyAccess, close, close, close"},
      {false,
       "watch .droptune-t1, createExclusive, copyAttributes, copyAccess, write, flush, close, "
       "entryStatus, rename, unwatch, flushDirectory, close, close",
       "watch .droptune-t2, createExclusive, copyAttributes, copyAccess, close, remove, unwatch, "
       "close, close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unnamed ? "unnamed" : "named");
    MemoryFileSystem fresh;
    if (!c.unnamed) fresh.withoutUnnamedFiles();
    fresh.addFile("DOOR.SYS", "old\r\n");
    RecordingInterrupts replaced(fresh);
    {
      TextLineWriter writer(fresh, replaced, "DOOR.SYS");
      writer.writeLine("new");
      writer.close();
    }
    EXPECT_THAT(replaced.trace(), ::testing::EndsWith(c.replaced));
    RecordingInterrupts refused(fresh);
    { TextLineWriter writer(fresh, refused, "DOOR.SYS"); }  // abandoned
    EXPECT_THAT(refused.trace(), ::testing::EndsWith(c.abandoned));
    EXPECT_FALSE(refused.held());
    EXPECT_EQ(fresh.files(), std::vector<std::string>{"DOOR.SYS"});
  }
}

TEST_F(FileReplacementTest, InterruptsWaitWhileTheFileInPlaceIsIncomplete) {
  struct Case {
    const char* what;
    void (*setUp)(MemoryFileSystem&);
    const char* trace;
  } cases[] = {
      {"cut in place",
       [](MemoryFileSystem& f) {
         f.addDirectory("node");
         f.addFile("node/DOOR.SYS", "old\r\n");
         f.setReadOnlyDirectory("node");
       },
       "entryStatus, reserve, hold, writeAt, flush, allow, close, close"},
      {"gone since it was read, created anew", [](MemoryFileSystem& f) { f.addDirectory("node"); },
       "createFile, watch node/DOOR.SYS, reserve, hold, writeAt, setLength, flush, close, "
       "unwatch, allow, flushDirectory, close"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fresh;
    RecordingInterrupts recorded(fresh);
    c.setUp(fresh);
    {
      TextLineWriter writer(fresh, recorded, "node/DOOR.SYS");
      writer.writeLine("new");
      // Mended: a file created anew held them from its creation, so while
      // the run still drew its progress on a stopped terminal no signal
      // could end it.
      EXPECT_FALSE(recorded.held()) << "held before the file is written";
      writer.close();
    }
    EXPECT_EQ(fresh.contents("node/DOOR.SYS"), "new\r\n");
    EXPECT_THAT(recorded.trace(), ::testing::EndsWith(c.trace));
  }
}

// A host whose paths use "\\": the directory the drop file lies in is found
// by its path, and the new file made and the directory flushed there. The
// fake's own directories use "/".
struct BackslashFileSystem : MemoryFileSystem {
  std::vector<std::string> directories;

  bool endsDirectory(char c) const override { return c == '\\'; }
  OpenResult openDirectory(const std::string& path) override {
    directories.push_back(path);
    std::string own = path;
    std::replace(own.begin(), own.end(), '\\', '/');
    return MemoryFileSystem::openDirectory(own);
  }
};

TEST(ReplaceOnAnotherHostTest, TheNewFileIsMadeInTheDropFilesOwnDirectory) {
  BackslashFileSystem files;
  RecordingInterrupts interrupts{files};
  files.addDirectory("NODE1");
  files.addFile("NODE1/DOOR.SYS", "old\r\n");
  TextLineWriter writer(files, interrupts, "NODE1\\DOOR.SYS");
  writer.writeLine("new");
  writer.close();
  EXPECT_EQ(files.contents("NODE1/DOOR.SYS"), "new\r\n");
  EXPECT_EQ(files.directories, std::vector<std::string>{"NODE1\\"});
  std::vector<std::string> made;
  for (const auto& call : files.history()) {
    if (call.op == Op::kCreateUnnamed || call.op == Op::kFlushDirectory) {
      made.push_back(call.path);
    }
  }
  EXPECT_EQ(made, (std::vector<std::string>{"NODE1/", "NODE1/"}));
}

}  // namespace
}  // namespace droptune
