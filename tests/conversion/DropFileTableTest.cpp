#include "conversion/DropFileTable.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "base/Cp437.h"
#include "base/ErrorNumber.h"
#include "support/DropFileText.h"
#include "support/ErrorOf.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingInterrupts.h"
#include "support/RecordingProgress.h"
#include "textfile/TextLineReader.h"
#include "textfile/TextLineWriter.h"

namespace droptune {
namespace {

using namespace droptune::testing;

struct DropFileTableTest : ::testing::Test {
  MemoryFileSystem files;
  RecordingInterrupts interrupts;
  RecordingProgress progress;
  DropFileTable table;

  void load(const std::string& bytes) {
    files.addFile("DOOR.SYS", bytes);
    TextLineReader reader(files);
    reader.open("DOOR.SYS");
    table.load(reader, progress);
  }

  std::string save() {
    TextLineWriter writer(files, interrupts, "OUT");
    table.save(writer, progress);
    // The writer is closed before the contents are read, so that the output is complete.
    writer.close();
    return files.contents("OUT");
  }
};

std::string blocks(int count) { return std::string(count, Progress::kBlock); }

TEST_F(DropFileTableTest, RealignsAtLine25AndUpperCasesTheRest) {
  auto lines = gapLines();
  lines[22] = "abc";  // line 23
  lines[23] = "7";    // line 24
  lines[30] = "mixed Case \x84\x94\x81\x82\xA4\x86\x87 \x85";
  load(joinLines(lines));
  auto expected = lines;
  expected[22] = "";
  expected[23] = "0";
  // Slot k is element k - 1 of the vector.
  for (int k = 26; k <= 52; ++k) expected[k - 1] = toUpperCp437(lines[k - 1]);
  // The loop above relies on toUpperCp437() itself, so this line pins one result byte by byte. The
  // last letter, \x85, stays because CP437 has no capital for it.
  EXPECT_EQ(expected[30], "MIXED CASE \x8E\x99\x9A\x90\xA5\x8F\x80 \x85");
  EXPECT_EQ(save(), joinLines(expected));
}

// A UTF-8 line keeps its letters, a CP437 one beside it gets CP437 capitals.
TEST_F(DropFileTableTest, UpperCasesEachLineInItsOwnEncoding) {
  auto lines = gapLines();
  lines[35] = "J\xC3\xA4ger \xC3\xA7o";       // line 36, UTF-8
  lines[36] = "J\x84ger \x87o";               // line 37, CP437
  lines[37] = "J\xC3\xA4ger \x84 not UTF-8";  // line 38, both: CP437
  load(joinLines(lines));
  EXPECT_EQ(table.line(36), "J\xC3\x84GER \xC3\x87O");
  EXPECT_EQ(table.line(37), "J\x8EGER \x80O");
  // The lone \x84 is not valid UTF-8, so the whole line counts as CP437: \xC3 has no capital and
  // stays, \xA4 becomes \xA5 and \x84 becomes \x8E.
  EXPECT_EQ(table.line(38), "J\xC3\xA5GER \x8E NOT UTF-8");
}

TEST_F(DropFileTableTest, AnchorInLine23ShiftsTheRestDown) {
  auto lines = numberedLines(52);
  // With the anchor two lines early, slot k takes file line k - 2 from slot 25 on.
  lines[22] = "01/01/99";
  load(joinLines(lines));
  EXPECT_EQ(table.line(23), "");
  EXPECT_EQ(table.line(24), "0");
  EXPECT_EQ(table.line(25), "01/01/99");
  EXPECT_EQ(table.line(26), "L24");
  EXPECT_EQ(table.line(52), "L50");  // file lines 51 and 52 are never read
}

TEST_F(DropFileTableTest, AnchorInLine27DropsTheLinesBetween) {
  auto lines = numberedLines(52);
  lines[26] = "a/b";
  load(joinLines(lines));
  EXPECT_EQ(table.line(25), "a/b");
  EXPECT_EQ(table.line(26), "L28");
  EXPECT_EQ(table.line(50), "L52");
  EXPECT_EQ(table.line(51), "");
  EXPECT_EQ(table.line(52), "");
}

TEST_F(DropFileTableTest, LinesAfterSlot52AreIgnored) {
  auto lines = gapLines();
  lines.push_back("L53");
  load(joinLines(lines));
  auto expected = gapLines();
  expected[22] = "";
  expected[23] = "0";
  EXPECT_EQ(save(), joinLines(expected));
}

TEST_F(DropFileTableTest, CtrlZInsideLine30LeavesTheLaterSlotsEmpty) {
  auto lines = gapLines();
  // The literal is split because "cd" would otherwise be read as more digits of the hex escape.
  // Ctrl-Z ends the file, so the line is "ab" and "cd" is never seen.
  lines[29] =
      "ab\x1A"
      "cd";
  load(joinLines(lines));
  EXPECT_EQ(table.line(30), "AB");
  const std::string written = save();
  EXPECT_EQ(written.find('\x1A'), std::string::npos);
  // Slots 31 to 52 are the 22 empty lines.
  EXPECT_TRUE(written.ends_with("L29\r\nAB\r\n" + joinLines(std::vector<std::string>(22, ""))));
}

// Slot 25 holds the anchor line and slot 25 + i the file's line anchor + i,
// in capitals; lines 23 and 24 are "" and "0" whatever the file holds.
TEST_F(DropFileTableTest, AnchorWindowAndKeptLayout) {
  struct Case {
    const char* what;
    int lines;
    std::vector<int> slashOn;
    int anchor;
    bool kept;
  } cases[] = {
      {"date on 23", 52, {23}, 23, false},
      {"date on 24", 52, {24}, 24, false},
      {"date on 25", 52, {25}, 25, false},
      {"date on 26", 52, {26}, 26, false},
      {"date on 27", 52, {27}, 27, false},
      {"first of the window wins", 52, {24, 26}, 24, false},
      {"first slash on 28 is not the date", 52, {28}, 25, true},
      {"scan date on 43, as some systems write", 52, {43}, 25, true},
      {"slash in a late comment", 52, {50}, 25, true},
      {"slash only before line 23", 52, {10, 22}, 25, true},
      {"no slash at all", 52, {}, 25, true},
      {"25 lines, no slash", 25, {}, 25, true},
      {"26 lines, no slash", 26, {}, 25, true},
      {"60 lines, no slash", 60, {}, 25, true},
      {"24 lines, date on 23", 24, {23}, 23, false},
      {"27 lines, date on 27", 27, {27}, 27, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lines = numberedLines(c.lines);
    // Lower-case text makes it visible which slots were turned into capitals.
    for (int k = 0; k < c.lines; ++k) lines[k] = "l" + std::to_string(k + 1);
    for (int k : c.slashOn) lines[k - 1] += "/x";
    MemoryFileSystem fresh;
    fresh.addFile("F", joinLines(lines));
    TextLineReader reader(fresh);
    reader.open("F");
    DropFileTable loaded;
    const DropFileTable::LoadReport report = loaded.load(reader, progress);
    EXPECT_EQ(report.anchorLine, c.anchor);
    EXPECT_EQ(report.layoutKept, c.kept);
    EXPECT_EQ(report.format, TextFormat::kDos);
    for (int k = 1; k <= 22; ++k) EXPECT_EQ(loaded.line(k), lines[k - 1]) << k;
    EXPECT_EQ(loaded.line(23), "");
    EXPECT_EQ(loaded.line(24), "0");
    EXPECT_EQ(loaded.line(25), lines[c.anchor - 1]);
    for (int k = 26; k <= 52; ++k) {
      const int from = c.anchor + k - 25;
      EXPECT_EQ(loaded.line(k), from <= c.lines ? toUpperCp437(lines[from - 1]) : "") << k;
    }
  }
}

TEST_F(DropFileTableTest, FileEndingBeforeLine25WithoutADateRaises62) {
  const std::string cases[] = {
      "",
      "\x1A" + joinLines(gapLines()),
      joinLines(numberedLines(10)),
      joinLines(numberedLines(22)),
      joinLines(numberedLines(24)),
      joinLines(numberedLines(24), "\n"),
      joinLines(numberedLines(23)) +
          "\x1A"
          "12/31/99\r\n",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    MemoryFileSystem fresh;
    fresh.addFile("F", bytes);
    TextLineReader reader(fresh);
    reader.open("F");
    DropFileTable fresh_table;
    EXPECT_EQ(errorOf([&] { fresh_table.load(reader, progress); }), error::kInputPastEnd);
  }
}

TEST_F(DropFileTableTest, ReportsAUnixFileAndSavesItWithLfEnds) {
  auto lines = gapLines();
  files.addFile("DOOR.SYS", joinLines(lines, "\n"));
  TextLineReader reader(files);
  reader.open("DOOR.SYS");
  EXPECT_EQ(table.load(reader, progress).format, TextFormat::kUnix);
  TextLineWriter writer(files, interrupts, "OUT");
  // The table only reports the format it read; the writer must be told before save(), or the line
  // ends would not follow the file.
  writer.setFormat(TextFormat::kUnix);
  table.save(writer, progress);
  writer.close();
  lines[22] = "";
  lines[23] = "0";
  for (int k = 26; k <= 52; ++k) lines[k - 1] = toUpperCp437(lines[k - 1]);
  EXPECT_EQ(files.contents("OUT"), joinLines(lines, "\n"));
}

TEST_F(DropFileTableTest, LoadMarks22BlocksAndSaveMarksWhileTheRowHasRoom) {
  load(joinLines(gapLines()));
  EXPECT_EQ(progress.marks(), blocks(22));
  EXPECT_EQ(progress.pauses(), 22);
  save();
  // The row starts in column 5: 22 marks of the load end in column 26, and the 52 of the save
  // still fit.
  EXPECT_EQ(progress.marks(), blocks(22 + 52));  // columns 27 to 78
  EXPECT_EQ(progress.pauses(), 22 + 52);
}

TEST_F(DropFileTableTest, SaveStopsMarkingAtColumn80) {
  progress = RecordingProgress(75);
  save();
  EXPECT_EQ(progress.marks(), blocks(5));  // columns 75 to 79
  // The pauses go on for all 52 lines even after the marks stop.
  EXPECT_EQ(progress.pauses(), 52);
}

TEST_F(DropFileTableTest, IndexesOutsideTheTableRaise9) {
  // Slot 0 can be read and set like the others, so the valid indexes are 0 to 52.
  EXPECT_EQ(table.line(0), "");
  table.setLine(0, "zero");
  EXPECT_EQ(table.line(0), "zero");
  EXPECT_EQ(errorOf([&] { table.line(53); }), error::kBadIndex);
  EXPECT_EQ(errorOf([&] { table.line(-1); }), error::kBadIndex);
  EXPECT_EQ(errorOf([&] { table.setLine(53, "x"); }), error::kBadIndex);
}

// What a rule file read again must start from: every slot changed since
// remember() as it was then, however often it changed; nothing after forget().
TEST_F(DropFileTableTest, RollBackBringsBackTheTableAsRemembered) {
  auto lines = gapLines();
  lines[1] = std::string(40, 'w');  // beyond a string's own small buffer
  load(joinLines(lines));
  const std::array<int, 3> slots = {1, 2, 52};
  std::map<int, Line> before;
  for (const int k : slots) before[k] = table.line(k);
  table.remember();
  // The second round runs without another remember(): rolling back must leave the remembered state
  // usable.
  for (int round = 0; round < 2; ++round) {
    table.setLine(1, "first");
    table.setLine(1, "again");
    table.setLine(52, "last");
    // Slot 2 is filled from a slot of the same table that has itself just changed.
    table.setLine(2, table.line(1));
    EXPECT_EQ(errorOf([&] { table.setLine(53, "x"); }), error::kBadIndex);
    EXPECT_EQ(table.line(2), "again");
    table.rollBack();
    for (const int k : slots) EXPECT_EQ(table.line(k), before[k]) << "round " << round << ", " << k;
  }
  // forget() settles this change, so the later rollBack() must neither undo it nor the one made
  // afterwards.
  table.setLine(2, "kept");
  table.forget();
  table.setLine(1, "stays");
  table.rollBack();
  EXPECT_EQ(table.line(1), "stays");
  EXPECT_EQ(table.line(2), "kept");
  EXPECT_EQ(table.line(52), before[52]);
}

}  // namespace
}  // namespace droptune

namespace droptune {
namespace {

using namespace droptune::testing;

// A kept line is left as read: 23 not emptied, 24 not "0", 26..52 not
// upper-cased; wherever the anchor was, slots 23 and 24 hold the file's own
// lines 23 and 24.
TEST(DropFileTableKeepTest, KeptLinesStayAsRead) {
  auto lines = numberedLines(52);
  for (auto& line : lines) line = "l" + line.substr(1);  // "l1" .. "l52"
  struct Case {
    const char* name;
    int dateLine;
    std::vector<int> kept;
    std::map<int, Line> slots;
  } cases[] = {
      {"nothing kept", 25, {}, {{23, ""}, {24, "0"}, {26, "L26"}, {33, "L33"}}},
      {"23, 24, 33 kept", 25, {23, 24, 33}, {{23, "l23"}, {24, "l24"}, {26, "L26"}, {33, "l33"}}},
      {"moved down", 24, {23, 24, 26}, {{23, "l23"}, {24, "12/31/99"}, {26, "l25"}, {27, "L26"}}},
      {"moved up", 27, {23, 24, 52}, {{23, "l23"}, {24, "l24"}, {25, "12/31/99"}, {50, "L52"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = lines;
    file[c.dateLine - 1] = "12/31/99";
    LineSet kept;
    for (const int k : c.kept) kept.add(k);
    MemoryFileSystem files;
    files.addFile("DOOR.SYS", joinLines(file));
    RecordingProgress progress;
    DropFileTable table(kept);
    TextLineReader reader(files);
    reader.open("DOOR.SYS");
    table.load(reader, progress);
    for (const auto& [slot, text] : c.slots) EXPECT_EQ(table.line(slot), text) << slot;
    // keeps() must answer for each slot exactly as the set given to the constructor.
    for (int k = 1; k <= DropFileTable::kLastLine; ++k) EXPECT_EQ(table.keeps(k), kept.contains(k));
  }
}

}  // namespace
}  // namespace droptune
