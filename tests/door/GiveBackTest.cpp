/*
 * Checks how a door's version of the drop file is merged back into the bytes the BBS wrote. A
 * made-up BBS file is loaded from memory into a table, and the table's lines stand in for the file
 * the door got, edited as a door would edit them. GiveBack takes the original bytes with the table
 * and its load report, and merge() takes the edited lines. The resulting bytes are compared whole,
 * so line ends count too, along with the reported line numbers.
 */
#include "door/GiveBack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Cp437.h"
#include "conversion/DropFileTable.h"
#include "support/DropFileText.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingProgress.h"
#include "textfile/TextLineReader.h"

namespace droptune {
namespace {

using namespace droptune::testing;

// The table and the report come from one load, and both go to GiveBack beside the bytes that were
// loaded.
struct Converted {
  DropFileTable table;
  DropFileTable::LoadReport loaded;
};

// What droptune makes of `bytes`, with no rules.
Converted convert(const std::string& bytes) {
  MemoryFileSystem files;
  files.addFile("DOOR.SYS", bytes);
  RecordingProgress progress;
  TextLineReader reader(files);
  reader.open("DOOR.SYS");
  Converted converted;
  converted.loaded = converted.table.load(reader, progress);
  return converted;
}

// Line k lands at index k - 1, which is why the tests subtract one to set a written line.
std::vector<Line> writtenLines(const DropFileTable& table) {
  std::vector<Line> lines;
  for (int k = 1; k <= DropFileTable::kLastLine; ++k) lines.push_back(table.line(k));
  return lines;
}

// The BBS's lines in small letters, the date on `dateLine`, with mixed line
// ends: CR LF up to line 21, then bare LF, the last line without one.
std::string bbsFile(int dateLine, int count) {
  std::string bytes;
  for (int k = 1; k <= count; ++k) {
    bytes += k == dateLine ? std::string("12/31/99") : "bbs " + std::to_string(k);
    if (k < count) bytes += k <= 21 ? "\r\n" : "\n";
  }
  return bytes;
}

TEST(GiveBackTest, TheBbsGetsItsOwnTextAndTheDoorsChangesInItsOwnLayout) {
  struct Case {
    const char* name;
    int dateLine;
    int count;
    std::vector<std::pair<int, Line>> doorSets;  // written line -> the door's text
    std::vector<std::pair<int, Line>> expected;  // the BBS's line -> its text after
    std::string givenBack;
    std::string doorChanges;
    std::string notTaken;
  } cases[] = {
      {"door left it alone", 25, 52, {}, {}, "23, 24, 26-52", "", ""},
      {"door changed line 42",
       25,
       52,
       {{42, "DOOR 42"}},
       {{42, "DOOR 42"}},
       "23, 24, 26-41, 43-52",
       "42",
       ""},
      {"door changed a line droptune did not",
       25,
       52,
       {{9, "door 9"}},
       {{9, "door 9"}},
       "23, 24, 26-52",
       "9",
       ""},
      {"door set its line to what the BBS had",
       25,
       52,
       {{30, "bbs 30"}},
       {},
       "23, 24, 26-29, 31-52",
       "30",
       ""},
      {"date one line early: line 42 came from 41",
       24,
       51,
       {{42, "DOOR 42"}, {24, "9"}},
       {{41, "DOOR 42"}},
       "23, 25-40, 42-51",
       "41",
       "24"},
      {"date two lines late: lines 25 and 26 left out",
       27,
       52,
       {{42, "DOOR 42"}},
       {{44, "DOOR 42"}},
       "23, 24, 28-43, 45-52",
       "44",
       ""},
      {"short file: no line 42 to take it",
       25,
       31,
       {{42, "DOOR 42"}},
       {},
       "23, 24, 26-31",
       "",
       "42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string original = bbsFile(c.dateLine, c.count);
    const Converted converted = convert(original);
    std::vector<Line> door = writtenLines(converted.table);
    for (const auto& [line, text] : c.doorSets) door[line - 1] = text;
    const GiveBack::Result result =
        GiveBack(original, converted.table, converted.loaded).merge(door);
    std::string expected = original;
    for (const auto& [line, text] : c.expected) {
      const std::string old = line == c.dateLine ? "12/31/99" : "bbs " + std::to_string(line);
      const std::size_t at =
          expected.find(old + (line < c.count ? (line <= 21 ? "\r\n" : "\n") : ""));
      ASSERT_NE(at, std::string::npos);
      // Only the old text's length is replaced, so the line end that was searched for with it
      // stays.
      expected.replace(at, old.size(), text);
    }
    EXPECT_EQ(result.bytes, expected);
    EXPECT_EQ(GiveBack::listed(result.givenBack), c.givenBack);
    EXPECT_EQ(GiveBack::listed(result.doorChanges), c.doorChanges);
    EXPECT_EQ(GiveBack::listed(result.notTaken), c.notTaken);
  }
}

TEST(GiveBackTest, LinesTheDoorLeftOutAndTheTailAfterCtrlZStay) {
  const std::string original = bbsFile(25, 52) +
                               "\r\n\x1A"
                               "tail";
  const Converted converted = convert(original);
  std::vector<Line> door = writtenLines(converted.table);
  door.resize(31);  // a door that writes back 31 lines
  // Lines past 31 are absent from the door's vector, which must not read as the door having
  // emptied them.
  const GiveBack::Result result = GiveBack(original, converted.table, converted.loaded).merge(door);
  EXPECT_EQ(result.bytes, original);
  EXPECT_TRUE(result.doorChanges.empty());
}

}  // namespace
}  // namespace droptune
