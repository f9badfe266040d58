// The built program, run as a user runs it: the banner on standard output,
// redirected or drawn by a terminal, and the progress row beneath it.
#include <gtest/gtest.h>

#include <string>

#include "base/Cp437.h"
#include "console/BannerTable.h"
#include "support/BannerPicture.h"
#include "support/ChildProcess.h"
#include "support/TempDirectory.h"
#include "support/TmuxScreen.h"

namespace droptune {
namespace {

using droptune::testing::BannerPicture;
using droptune::testing::TempDirectory;
using droptune::testing::TerminalCell;
using droptune::testing::TmuxScreen;

// A drop file of 52 lines whose line 25 is the anchor, and no rules: a run
// that ends with the DONE marker.
void prepareRun(const TempDirectory& directory) {
  std::string drop;
  for (int line = 1; line <= 52; ++line) {
    drop += (line == 25 ? std::string("01/02/94") : "LINE " + std::to_string(line)) + "\r\n";
  }
  directory.write("DOOR.SYS", drop);
  directory.write("DOORSYS.CFG", "");
}

TmuxScreen runInTerminal(const TempDirectory& directory, const std::string& command) {
  return TmuxScreen::run(
      "cd \"$RUN_DIRECTORY\" && " + command, 80, 25, std::chrono::seconds(20),
      {{"RUN_DIRECTORY", directory.path()}, {"DROPTUNE_PROGRAM", testing::droptuneBinary()}});
}

TEST(BannerRunTest, RedirectedOutputReceivesExactlyTheBannerStream) {
  TempDirectory directory;
  prepareRun(directory);
  testing::ChildOptions options;
  options.directory = directory.path();

  const testing::ChildResult result = testing::runDroptune(options);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out.size(), 2187u);
  EXPECT_EQ(result.out, BannerPicture::stream());
}

TEST(BannerRunTest, OutputRedirectedFromAUtf8TerminalKeepsTheCp437Bytes) {
  if (!TmuxScreen::available()) GTEST_SKIP() << "tmux is not available";
  TempDirectory directory;
  prepareRun(directory);

  const TmuxScreen screen = runInTerminal(directory, "\"$DROPTUNE_PROGRAM\" > banner.out");

  ASSERT_TRUE(screen.finished());
  EXPECT_EQ(screen.exitStatus(), 0);
  EXPECT_EQ(directory.read("banner.out"), BannerPicture::stream());
}

struct Span {
  int first;
  int last;
  std::string glyph;  // "" where any glyph will do
  int foreground;     // as shown; -1 where a blank's foreground does not show
  int background;
};

void expectRow(const TmuxScreen& screen, int row, const std::vector<Span>& spans) {
  for (const Span& span : spans) {
    for (int column = span.first; column <= span.last; ++column) {
      SCOPED_TRACE(::testing::Message() << "row " << row << " column " << column);
      const TerminalCell& cell = screen.cell(row, column);
      if (!span.glyph.empty()) {
        EXPECT_EQ(cell.glyph, span.glyph);
      }
      if (span.foreground >= 0) {
        EXPECT_EQ(cell.shownForeground(), span.foreground);
      }
      EXPECT_EQ(cell.shownBackground(), span.background);
    }
  }
}

TEST(BannerRunTest, TerminalShowsTheBannerWithTheProgressRowBeneath) {
  if (!TmuxScreen::available()) GTEST_SKIP() << "tmux is not available";
  TempDirectory directory;
  prepareRun(directory);

  const TmuxScreen screen = runInTerminal(directory, "\"$DROPTUNE_PROGRAM\"");

  ASSERT_TRUE(screen.finished());
  EXPECT_EQ(screen.exitStatus(), 0);
  for (int row = BannerPicture::kFirstRow; row <= BannerPicture::kLastRow; ++row) {
    EXPECT_EQ(BannerPicture::seenRow(screen, row), BannerPicture::expectedRow(row))
        << "row " << row;
    expectRow(screen, row, {{80, 80, " ", -1, 0}});
  }
  // No rules, so the blocks reach column 78 and the bar's last cell stays
  // blue; the DONE marker stands over the blocks.
  const std::string block = cp437ToUtf8(0xB1);
  expectRow(screen, 19,
            {{1, 35, block, 15, 0},
             {36, 43, "", 15, 0},
             {44, 78, block, 15, 0},
             {79, 79, " ", -1, 4},
             {80, 80, " ", -1, 0}});
  std::string marker;
  for (int column = 36; column <= 43; ++column) marker += screen.cell(19, column).glyph;
  EXPECT_EQ(marker, cp437ToUtf8(0xB0) + " DONE " + cp437ToUtf8(0xB2));
  for (int row : {1, 20, 21, 22, 23, 24, 25}) expectRow(screen, row, {{1, 80, " ", -1, 0}});
  EXPECT_EQ(screen.cursorRow(), 20);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_TRUE(screen.cursorVisible());
}

}  // namespace
}  // namespace droptune
