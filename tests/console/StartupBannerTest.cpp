#include "console/StartupBanner.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Cp437.h"
#include "console/BannerTable.h"
#include "platform/posix/StandardOutput.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingSink.h"
#include "support/TmuxScreen.h"

namespace droptune {
namespace {

using droptune::testing::MemoryFileSystem;
using droptune::testing::RecordingSink;
using droptune::testing::TerminalCell;
using droptune::testing::TmuxScreen;

Line bannerStream() {
  MemoryFileSystem files;
  RecordingSink console;
  StartupBanner::show(files, console);
  return console.bytes();
}

TEST(StartupBannerTest, WritesTheChunksWithLineEndsByteByByteAndTouchesNoFile) {
  MemoryFileSystem files;
  RecordingSink console;
  StartupBanner::show(files, console);

  const std::vector<Line> chunks = BannerTable::chunks();
  Line expected;
  for (std::size_t i = 0; i + 1 < chunks.size(); ++i) expected += chunks[i] + "\r\n";
  expected += chunks.back();
  EXPECT_EQ(console.bytes(), expected);
  EXPECT_EQ(console.bytes().size(), 2187u);
  EXPECT_EQ(console.writes(), 2187);
  EXPECT_EQ(files.callCount(), 0);
}

// What the screen shows in columns 1 to 79 of rows 2 to 18.
//   ~ blue field      = panel          [ left edge      ] right edge
//   | side shadow     ^ bottom shadow  @ address text   anything else: text
const char* const kPicture[] = {
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~[===============================================================]~~~~~~~",
    "~~~~~~|[======Kestrelix Utility DROPTUNE is Altering your DOOR.SYS=====]~~~~~~~",
    "~~~~~~|[========================as Programmed.=========================]~~~~~~~",
    "~~~~~~|[======If you find this program useful and continue to use======]~~~~~~~",
    "~~~~~~|[=================it, please send a $5 Spot to:=================]~~~~~~~",
    "~~~~~~|[===============================================================]~~~~~~~",
    "~~~~~~^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~[==@@@@@@@@@@@@@@@@@@@@]~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~~~|[==@@@@@@@@@@@@@@@@@@@@]~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~~~|[==@@@@@@@@@@@@@@@@@@@@]~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~~~|[==@@@@@@@@@@@@@@@@@@@@]~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~~~|[==@@@@@@@@@@@@@@@@@@@@]~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~~~^^^^^^^^^^^^^^^^^^^^^^^~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~[===and feel EXTRA Good about yourself.===]~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~|[=otherwise, the guilt will be unbearable.]~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^~~~~~~~~~~~~~~~~~~~~",
};
constexpr int kFirstRow = 2;
constexpr int kBlue = 4;
constexpr int kLightGrey = 7;

struct ExpectedCell {
  std::string glyph;
  int foreground;  // as shown; -1 where a blank's foreground does not show
  int background;
};

ExpectedCell expectedCell(const std::string& row, int rowNumber, int column) {
  const char kind = row[static_cast<std::size_t>(column - 1)];
  switch (kind) {
    case '~': return {" ", -1, kBlue};
    case '=': return {" ", -1, kLightGrey};
    case '[': return {cp437ToUtf8(0xDD), 15, kLightGrey};
    case ']': return {cp437ToUtf8(0xDE), 8, kLightGrey};
    case '|': return {cp437ToUtf8(0xDB), 0, kBlue};
    case '^': return {cp437ToUtf8(0xDF), 0, kBlue};
    case '@': {
      const std::string_view line = BannerTable::kAddressLines.at(rowNumber - 10);
      const auto offset = static_cast<std::size_t>(column - 1) - row.find('@');
      return {std::string(1, line.at(offset)), 0, kLightGrey};
    }
    default: return {std::string(1, kind), 0, kLightGrey};
  }
}

bool shows(const TerminalCell& cell, const ExpectedCell& expected) {
  return cell.glyph == expected.glyph && cell.shownBackground() == expected.background &&
         (expected.foreground < 0 || cell.shownForeground() == expected.foreground) &&
         !cell.blink;
}

// The picture row as seen: the expected symbol where the cell matches, "?"
// where it does not, so a failure points at the columns.
std::string seenRow(const TmuxScreen& screen, int rowNumber, const std::string& row) {
  std::string seen;
  for (int column = 1; column <= static_cast<int>(row.size()); ++column) {
    const bool match = shows(screen.cell(rowNumber, column), expectedCell(row, rowNumber, column));
    seen += match ? row[static_cast<std::size_t>(column - 1)] : '?';
  }
  return seen;
}

// Every cell a letter for its row, yellow on red, then the cursor and
// colours somewhere else entirely: the banner must not depend on them, and
// every cell it must not touch keeps its letter.
std::string filledScreen() {
  std::string bytes = "\x1b[0;33;41m";
  for (int row = 1; row <= 25; ++row) {
    bytes += "\x1b[" + std::to_string(row) + ";1H" + std::string(80, static_cast<char>('a' + row - 1));
  }
  return bytes + "\x1b[12;40H\x1b[1;5;35;46m";
}

bool untouched(const TerminalCell& cell, int row) {
  return cell.glyph == std::string(1, static_cast<char>('a' + row - 1)) &&
         cell.foreground == 3 && cell.background == 1 && !cell.bold;
}

void expectBannerPicture(const TmuxScreen& screen) {
  for (int i = 0; i < static_cast<int>(std::size(kPicture)); ++i) {
    const std::string row = kPicture[i];
    ASSERT_EQ(row.size(), 79u);
    EXPECT_EQ(seenRow(screen, kFirstRow + i, row), row) << "row " << kFirstRow + i;
  }
  for (int row = 1; row <= 25; ++row) {
    const bool outside = row < 2 || row > 18;
    for (int column = outside ? 1 : 80; column <= 80; ++column) {
      EXPECT_TRUE(untouched(screen.cell(row, column), row)) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(StartupBannerTest, TerminalShowsThePanelsAndLeavesTheRestAlone) {
  if (!TmuxScreen::available()) GTEST_SKIP() << "tmux is not available";
  Line withoutLineEnds;
  for (const Line& chunk : BannerTable::chunks()) withoutLineEnds += chunk;
  const struct {
    const char* name;
    Line stream;
  } variants[] = {{"as written", bannerStream()}, {"without line ends", withoutLineEnds}};

  for (const auto& variant : variants) {
    SCOPED_TRACE(variant.name);
    const std::string bytes =
        filledScreen() + posix::StandardOutput::forUtf8Terminal(variant.stream);
    const TmuxScreen screen = TmuxScreen::show(bytes, 80, 25);
    ASSERT_TRUE(screen.finished());
    expectBannerPicture(screen);
  }
}

}  // namespace
}  // namespace droptune
