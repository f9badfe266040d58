// The banner on a console without virtual-terminal processing, drawn on a
// fake grid of cells: Wine's console takes the sequences, so the cells a
// Windows 7 or 8.1 console would get are checked here instead.
#include "platform/windows/VirtualTerminalCells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDirectory.h"

namespace droptune::windows {
namespace {

struct Grid : VirtualTerminalCells::Target {
  std::vector<std::wstring> text = std::vector<std::wstring>(25, std::wstring(80, L' '));
  std::vector<std::vector<unsigned short>> colour =
      std::vector<std::vector<unsigned short>>(25, std::vector<unsigned short>(80, 0x07));
  int cursorRow = -1;
  int cursorColumn = -1;

  void put(int row, int column, std::wstring_view run, unsigned short attribute) override {
    for (std::size_t i = 0; i < run.size() && column + static_cast<int>(i) < 80; ++i) {
      text[row][column + i] = run[i];
      colour[row][column + i] = attribute;
    }
  }
  void moveCursor(int row, int column) override {
    cursorRow = row;
    cursorColumn = column;
  }
};

TEST(VirtualTerminalCellsTest, TheBannerIsDrawnAsItsPictureOnAFake) {
  const std::string stream = droptune::testing::readFileBytes(
      std::string(DROPTUNE_SOURCE_DIR) + "/tests/console/StartupBanner.golden");
  ASSERT_FALSE(stream.empty());
  Grid grid;
  VirtualTerminalCells cells(grid, 80, 25);
  // In pieces that cut sequences apart, as writes may.
  for (std::size_t at = 0; at < stream.size(); at += 7) cells.write(stream.substr(at, 7));
  struct Text {
    int row;  // from 1, as the sequences count
    int column;
    std::wstring words;
  } texts[] = {
      {4, 15, L"Kestrelix Utility DROPTUNE is Altering your DOOR.SYS"},
      {5, 33, L"as Programmed."},
      {6, 15, L"If you find this program useful and continue to use"},
      {7, 26, L"it, please send a $5 Spot to:"},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.row);
    const std::wstring& row = grid.text[t.row - 1];
    EXPECT_EQ(row.substr(t.column - 1, t.words.size()), t.words);
    // Black on white, as "0;30;47" asks.
    EXPECT_EQ(grid.colour[t.row - 1][t.column - 1], 0x70);
  }
  // The blue field of row 2: black on blue, blanks across.
  EXPECT_EQ(grid.text[1].substr(0, 79), std::wstring(79, L' '));
  EXPECT_EQ(grid.colour[1][0], 0x10);
  for (const std::wstring& row : grid.text) {
    EXPECT_EQ(row.find(L'\x1b'), std::wstring::npos);
    EXPECT_EQ(row.find(L"[0;"), std::wstring::npos) << "a sequence shown as text";
  }
  EXPECT_GE(grid.cursorRow, 0);
}

TEST(VirtualTerminalCellsTest, SequencesMoveTheCursorAndSetColoursOnAFake) {
  Grid grid;
  VirtualTerminalCells cells(grid, 10, 4);
  cells.write("\x1b[2;3H\x1b[1;31;44mab\x1b[s\r\ncd\x1b[u\x1b[0mE\x1b[2DF\x1b[9;99Hwrap!");
  EXPECT_EQ(grid.text[1].substr(0, 10), L"  aFE     ");
  EXPECT_EQ(grid.text[2].substr(0, 2), L"cd");
  EXPECT_EQ(grid.colour[1][2], 0x1C) << "bright red on blue";
  EXPECT_EQ(grid.colour[1][4], 0x07);
  // Row and column clamped to the window; past the last column it wraps,
  // on the last row it stays there.
  EXPECT_EQ(grid.text[3].substr(9, 1), L"w");
  EXPECT_EQ(grid.text[3].substr(0, 4), L"rap!");
  EXPECT_EQ(grid.cursorRow, 3);
  EXPECT_EQ(grid.cursorColumn, 4);
}

}  // namespace
}  // namespace droptune::windows
