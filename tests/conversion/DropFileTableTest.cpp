#include "conversion/DropFileTable.h"

#include <gtest/gtest.h>

#include "base/Cp437.h"
#include "base/ErrorNumber.h"
#include "support/DropFileText.h"
#include "support/ErrorOf.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingProgress.h"
#include "support/RecordingSink.h"
#include "textfile/TextLineReader.h"
#include "textfile/TextLineWriter.h"

namespace droptune {
namespace {

using namespace droptune::testing;

struct TableTest : ::testing::Test {
  MemoryFileSystem files;
  RecordingSink console;
  RecordingProgress progress;
  DropFileTable table;

  void load(const std::string& bytes) {
    files.addFile("DOOR.SYS", bytes);
    TextLineReader reader(files);
    reader.open("DOOR.SYS");
    table.load(reader, progress);
  }

  std::string save() {
    TextLineWriter writer(files, console);
    writer.create("OUT");
    table.save(writer, progress);
    writer.close();
    return files.contents("OUT");
  }
};

std::string blocks(int count) { return std::string(count, Progress::kBlock); }

TEST_F(TableTest, RealignsAtLine25AndUpperCasesTheRest) {
  auto lines = gapLines();
  lines[22] = "abc";  // line 23
  lines[23] = "7";    // line 24
  lines[30] = "mixed Case \x84\x94\x81\x82\xA4\x86\x87 \x85";
  load(joinLines(lines));
  auto expected = lines;
  expected[22] = "";
  expected[23] = "0";
  for (int k = 26; k <= 52; ++k) expected[k - 1] = toUpperCp437(lines[k - 1]);
  EXPECT_EQ(expected[30], "MIXED CASE \x8E\x99\x9A\x90\xA5\x8F\x80 \x85");
  EXPECT_EQ(save(), joinLines(expected));
}

TEST_F(TableTest, AnchorInLine23ShiftsTheRestDown) {
  auto lines = numberedLines(52);
  lines[22] = "01/01/99";
  load(joinLines(lines));
  EXPECT_EQ(table.line(23), "");
  EXPECT_EQ(table.line(24), "0");
  EXPECT_EQ(table.line(25), "01/01/99");
  EXPECT_EQ(table.line(26), "L24");
  EXPECT_EQ(table.line(52), "L50");  // file lines 51 and 52 are never read
}

TEST_F(TableTest, AnchorInLine27DropsTheLinesBetween) {
  auto lines = numberedLines(52);
  lines[26] = "a/b";
  load(joinLines(lines));
  EXPECT_EQ(table.line(25), "a/b");
  EXPECT_EQ(table.line(26), "L28");
  EXPECT_EQ(table.line(50), "L52");
  EXPECT_EQ(table.line(51), "");
  EXPECT_EQ(table.line(52), "");
}

TEST_F(TableTest, LinesAfterSlot52AreIgnored) {
  auto lines = gapLines();
  lines.push_back("L53");
  load(joinLines(lines));
  auto expected = gapLines();
  expected[22] = "";
  expected[23] = "0";
  EXPECT_EQ(save(), joinLines(expected));
}

TEST_F(TableTest, CtrlZInsideLine30LeavesTheLaterSlotsEmpty) {
  auto lines = gapLines();
  lines[29] = "ab\x1A" "cd";
  load(joinLines(lines));
  EXPECT_EQ(table.line(30), "AB");
  const std::string written = save();
  EXPECT_EQ(written.find('\x1A'), std::string::npos);
  EXPECT_TRUE(written.ends_with("L29\r\nAB\r\n" + joinLines(std::vector<std::string>(22, ""))));
}

TEST_F(TableTest, NoLineWithASlashAfterLine22Raises62) {
  for (int count : {0, 10, 22, 52}) {
    SCOPED_TRACE(count);
    MemoryFileSystem fresh;
    fresh.addFile("F", joinLines(numberedLines(count)));
    TextLineReader reader(fresh);
    reader.open("F");
    DropFileTable fresh_table;
    EXPECT_EQ(errorOf([&] { fresh_table.load(reader, progress); }), error::kInputPastEnd);
  }
}

TEST_F(TableTest, LoadMarks22BlocksAndSaveMarksWhileTheRowHasRoom) {
  load(joinLines(gapLines()));
  EXPECT_EQ(progress.marks(), blocks(22));
  EXPECT_EQ(progress.pauses(), 22);
  save();
  EXPECT_EQ(progress.marks(), blocks(22 + 52));  // columns 27 to 78
  EXPECT_EQ(progress.pauses(), 22 + 52);
}

TEST_F(TableTest, SaveStopsMarkingAtColumn80) {
  progress = RecordingProgress(75);
  save();
  EXPECT_EQ(progress.marks(), blocks(5));  // columns 75 to 79
  EXPECT_EQ(progress.pauses(), 52);
}

TEST_F(TableTest, IndexesOutsideTheTableRaise9) {
  EXPECT_EQ(table.line(0), "");
  table.setLine(0, "zero");
  EXPECT_EQ(table.line(0), "zero");
  EXPECT_EQ(errorOf([&] { table.line(53); }), error::kBadIndex);
  EXPECT_EQ(errorOf([&] { table.line(-1); }), error::kBadIndex);
  EXPECT_EQ(errorOf([&] { table.setLine(53, "x"); }), error::kBadIndex);
}

}  // namespace
}  // namespace droptune
