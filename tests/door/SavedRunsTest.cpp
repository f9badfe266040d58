#include "door/SavedRuns.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/ErrorNumber.h"
#include "support/DropFileText.h"
#include "support/MemoryFileSystem.h"

namespace droptune {
namespace {

using namespace droptune::testing;

// The copies' names carry this time without its dashes and colons, as 20261222T063000+0000.
constexpr char kTime[] = "2026-12-22T06:30:00+0000";

struct SavedRunsTest : ::testing::Test {
  MemoryFileSystem files;

  SavedRunsTest() { files.addDirectory("SAVE"); }

  SavedRuns::Settings settings(int keep = SavedRuns::kDefaultKeep, bool mask = false) {
    return {"SAVE/", keep, mask};
  }

  // One run's two copies, as droptune-door makes them.
  std::vector<std::string> run(const std::string& time, const std::string& node, int keep = 3) {
    // Each run gets a new SavedRuns, so its number within the second can't come from an earlier
    // object, only from the files already there.
    SavedRuns saved(files, settings(keep));
    saved.begin(time, node);
    saved.save("bbs", "BBS");
    saved.save("door", "DOOR");
    // Pruning comes after both saves, so the run just made is among those counted against `keep`.
    saved.prune();
    EXPECT_TRUE(saved.warnings().empty());
    return saved.saved();
  }
};

TEST_F(SavedRunsTest, CopiesAreNamedByTimeAndNodeAndReadableByTheOwnerOnly) {
  SavedRuns saved(files, settings());
  saved.begin(kTime, "3");
  saved.save("bbs", "as written");
  saved.save("door", "as converted");
  saved.save("back", "as given back");
  const std::vector<std::string> expected = {"SAVE/20261222T063000+0000-01-node3.bbs",
                                             "SAVE/20261222T063000+0000-01-node3.door",
                                             "SAVE/20261222T063000+0000-01-node3.back"};
  EXPECT_EQ(saved.saved(), expected);
  EXPECT_TRUE(saved.warnings().empty());
  EXPECT_EQ(files.contents(expected[0]), "as written");
  EXPECT_EQ(files.contents(expected[1]), "as converted");
  for (const std::string& path : expected) EXPECT_EQ(files.mode(path), 0600U) << path;
}

TEST_F(SavedRunsTest, ASecondRunInTheSameSecondAndANodeOfOddBytesGetNamesOfTheirOwn) {
  EXPECT_EQ(run(kTime, "3")[0], "SAVE/20261222T063000+0000-01-node3.bbs");
  EXPECT_EQ(run(kTime, "3")[0], "SAVE/20261222T063000+0000-02-node3.bbs");
  // The number counts runs within the second whatever their node, hence 03 for a node not seen
  // before. Of the node's bytes only x, 2 and J reach the name; the dots, the slash, the ESC and
  // the bracket are dropped, so the copy can't land outside SAVE.
  EXPECT_EQ(run(kTime, "../x\x1b[2J")[0], "SAVE/20261222T063000+0000-03-nodex2J.bbs");
}

TEST_F(SavedRunsTest, OnlyTheLastRunsAreKeptWhateverTheirNodeAndOtherFilesStay) {
  files.addFile("SAVE/notes.txt", "mine");
  // Older than each run below and named like a copy, but its .txt ending keeps it out of the
  // pruning.
  files.addFile("SAVE/20261222T063000+0000-01-node1.txt", "not a copy");
  // Runs are made out of time order because age goes by the name, not by when the copy was made.
  // With three kept, the fourth run pushes out 06:30:01. The fifth finds 02-01 still there,
  // becomes 02-02, and then pushes 02-01 out as the oldest.
  run("2026-12-22T06:30:04+0000", "2");
  run("2026-12-22T06:30:01+0000", "1");
  run("2026-12-22T06:30:03+0000", "1");
  run("2026-12-22T06:30:02+0000", "2");
  run("2026-12-22T06:30:02+0000", "2");
  for (const std::string stem : {"20261222T063003+0000-01-node1", "20261222T063004+0000-01-node2",
                                 "20261222T063002+0000-02-node2"}) {
    EXPECT_TRUE(files.exists("SAVE/" + stem + ".bbs")) << stem;
    EXPECT_TRUE(files.exists("SAVE/" + stem + ".door")) << stem;
  }
  for (const std::string stem :
       {"20261222T063001+0000-01-node1", "20261222T063002+0000-01-node2"}) {
    EXPECT_FALSE(files.exists("SAVE/" + stem + ".bbs")) << stem;
    EXPECT_FALSE(files.exists("SAVE/" + stem + ".door")) << stem;
  }
  EXPECT_TRUE(files.exists("SAVE/notes.txt"));
  EXPECT_TRUE(files.exists("SAVE/20261222T063000+0000-01-node1.txt"));
}

TEST_F(SavedRunsTest, AFullOrReadOnlyDirectoryLeavesAWarningAndNoPartialCopy) {
  const struct {
    std::string name;
    std::function<void(MemoryFileSystem&)> fault;
    std::string cause;
  } cases[] = {
      {"full", [](MemoryFileSystem& f) { f.limitRoom(4); }, "the disk is full"},
      {"short writes then full",
       [](MemoryFileSystem& f) {
         f.shortWrite(1, 2);
         f.limitRoom(3);
       },
       "the disk is full"},
      {"read-only", [](MemoryFileSystem& f) { f.setReadOnlyDirectory("SAVE"); },
       "permission denied"},
      {"missing",
       [](MemoryFileSystem& f) { f.failEvery(Op::kCreateExclusive, error::kPathNotFound); },
       "does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Faults stay set on the disk they are given to, so each case takes a new one instead of the
    // fixture's.
    MemoryFileSystem disk;
    disk.addDirectory("SAVE");
    // The fault is set after SAVE exists, so it strikes the saving and not the setup.
    c.fault(disk);
    SavedRuns saved(disk, {"SAVE/", 20, false});
    saved.begin(kTime, "1");
    saved.save("bbs", "more than four bytes");
    EXPECT_TRUE(saved.saved().empty());
    // Stops the case here if there is no warning, since the checks below read the first one.
    ASSERT_EQ(saved.warnings().size(), 1U);
    EXPECT_NE(
        saved.warnings()[0].find("--save: cannot save SAVE/20261222T063000+0000-01-node1.bbs: "),
        std::string::npos)
        << saved.warnings()[0];
    EXPECT_NE(saved.warnings()[0].find(c.cause), std::string::npos) << saved.warnings()[0];
    // When the room runs out after some bytes were written, the part already there must be removed
    // again.
    EXPECT_FALSE(disk.exists("SAVE/20261222T063000+0000-01-node1.bbs"));
  }
}

TEST_F(SavedRunsTest, TheMaskBlanksLine14AndNothingElse) {
  auto lines = gapLines();
  lines[13] = "SECRET";
  const struct {
    std::string name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"CR LF", joinLines(lines),
       [&] {
         auto l = lines;
         l[13] = "";
         return joinLines(l);
       }()},
      {"LF", joinLines(lines, "\n"),
       [&] {
         auto l = lines;
         l[13] = "";
         return joinLines(l, "\n");
       }()},
      {"CR", joinLines(lines, "\r"),
       [&] {
         auto l = lines;
         l[13] = "";
         return joinLines(l, "\r");
       }()},
      {"last line, no end", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\nSECRET",
       "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n"},
      {"short file", "1\r\n2\r\n", "1\r\n2\r\n"},
      {"Ctrl-Z before line 14", "1\r\n\x1ASECRET\r\n", "1\r\n\x1ASECRET\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SavedRuns::withoutPassword(c.bytes), c.expected);
  }
  // The cases above call the masking directly; this run shows that the mask setting applies it to
  // what save() puts on disk.
  SavedRuns saved(files, settings(20, true));
  saved.begin(kTime, "1");
  saved.save("bbs", joinLines(lines));
  EXPECT_EQ(files.contents(saved.saved()[0]).find("SECRET"), std::string::npos);
}

TEST_F(SavedRunsTest, ReadBytesTakesTheWholeFileThroughShortReads) {
  const std::string bytes(40000, 'x');
  files.addFile("DOOR.SYS", bytes + "end");
  // Far less than the file's 40,003 bytes, so one read can't fetch it all and readBytes has to go
  // on until the end.
  files.capReads(7);
  std::string read;
  EXPECT_EQ(SavedRuns::readBytes(files, "DOOR.SYS", read), 0);
  EXPECT_EQ(read, bytes + "end");
  // The file must be closed again once it is read.
  EXPECT_EQ(files.openCount(), 0);
  EXPECT_EQ(SavedRuns::readBytes(files, "MISSING", read), error::kFileNotFound);
}

}  // namespace
}  // namespace droptune
