/*
 * Checks what a tmux-backed terminal reports after escape sequences or a shell command have drawn
 * on it: glyphs, colours, attributes, cursor and exit status. Each tmux test gets its screen from
 * show or run and then only queries the result, counting rows and columns from 1. The last test
 * fills in cells by hand and checks the colours derived from them, so it uses no fixture and runs
 * without tmux.
 */
#include "support/TmuxScreen.h"

#include <gtest/gtest.h>

namespace droptune::testing {
namespace {

class TmuxScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a host without tmux reports a skip, not
    // a failure.
    if (!TmuxScreen::available()) GTEST_SKIP() << "tmux is not available";
  }
};

TEST_F(TmuxScreenTest, ReadsGlyphsColoursAndAttributes) {
  // Colours are given in three forms: 37 is 37-30=7, 91 is 91-90+8=9, and 38;5;3 is palette entry
  // 3 itself.
  TmuxScreen screen = TmuxScreen::show(
      "\x1b[1;37;44mX\x1b[0m\x1b[5;91;104mZ\x1b[0m\xe2\x96\x88\x1b[38;5;3;48;5;12mq");

  const TerminalCell& x = screen.cell(1, 1);
  EXPECT_EQ(x.glyph, "X");
  EXPECT_EQ(x.foreground, 7);
  EXPECT_EQ(x.background, 4);
  EXPECT_TRUE(x.bold);
  EXPECT_FALSE(x.blink);
  EXPECT_EQ(x.shownForeground(), 15);

  const TerminalCell& z = screen.cell(1, 2);
  EXPECT_EQ(z.foreground, 9);
  EXPECT_EQ(z.background, 12);
  EXPECT_TRUE(z.blink);
  EXPECT_FALSE(z.bold);

  const TerminalCell& block = screen.cell(1, 3);
  EXPECT_EQ(block.glyph, "\xe2\x96\x88");
  EXPECT_EQ(block.foreground, -1);
  EXPECT_EQ(block.background, -1);

  EXPECT_EQ(screen.cell(1, 4).foreground, 3);
  EXPECT_EQ(screen.cell(1, 4).background, 12);
  EXPECT_EQ(screen.cell(1, 5).glyph, " ");
  // substr counts bytes: the block takes three, so X, Z, block, q and three blanks make nine.
  EXPECT_EQ(screen.rowText(1).substr(0, 9), "XZ\xe2\x96\x88q   ");
}

TEST_F(TmuxScreenTest, ColoursCarryOverIntoLaterRows) {
  TmuxScreen screen = TmuxScreen::show("\x1b[31;47mA\r\nB\r\n\x1b[0mC", 10, 4);

  EXPECT_EQ(screen.cell(2, 1).glyph, "B");
  EXPECT_EQ(screen.cell(2, 1).foreground, 1);
  EXPECT_EQ(screen.cell(2, 1).background, 7);
  EXPECT_EQ(screen.cell(3, 1).foreground, -1);
  EXPECT_EQ(screen.cell(3, 1).background, -1);
}

TEST_F(TmuxScreenTest, ReadsCursorPositionAndVisibility) {
  TmuxScreen shown = TmuxScreen::show("\x1b[7;12H", 40, 10);
  EXPECT_EQ(shown.cursorRow(), 7);
  EXPECT_EQ(shown.cursorColumn(), 12);
  EXPECT_TRUE(shown.cursorVisible());

  // The escape takes the row first, show the width first: this is the last cell of the screen.
  TmuxScreen hidden = TmuxScreen::show("\x1b[10;40H\x1b[?25l", 40, 10);
  EXPECT_EQ(hidden.cursorRow(), 10);
  EXPECT_EQ(hidden.cursorColumn(), 40);
  EXPECT_FALSE(hidden.cursorVisible());
}

TEST_F(TmuxScreenTest, RunGivesEnvironmentSizeAndExitStatus) {
  // The quote in the value shows that it reaches the shell unbroken.
  TmuxScreen screen = TmuxScreen::run(
      "printf '%s %s %s' \"$GREETING\" \"$TERM\" \"$(tput cols)x$(tput lines)\"; exit 3", 60, 12,
      std::chrono::seconds(20), {{"GREETING", "it's me"}});

  EXPECT_TRUE(screen.finished());
  EXPECT_EQ(screen.exitStatus(), 3);
  EXPECT_EQ(screen.rowText(1).substr(0, 29), "it's me xterm-256color 60x12 ");
  EXPECT_THROW(screen.cell(13, 1), std::out_of_range);
  EXPECT_THROW(screen.cell(1, 61), std::out_of_range);
}

TEST_F(TmuxScreenTest, CommandPastTheDeadlineIsNotFinished) {
  TmuxScreen screen =
      TmuxScreen::run("printf started; sleep 30", 20, 3, std::chrono::milliseconds(300));

  EXPECT_FALSE(screen.finished());
  EXPECT_EQ(screen.exitStatus(), -1);
}

TEST(TerminalCellTest, ShownColoursApplyDefaultsAndBoldBrightening) {
  struct Case {
    int foreground;
    int background;
    bool bold;
    int shownForeground;
    int shownBackground;
  };
  // A default of -1 shows as 7 on 0. Bold adds 8 to foregrounds 0 to 7, leaves 9 alone and does
  // not touch the background.
  const Case cases[] = {
      {-1, -1, false, 7, 0}, {-1, -1, true, 15, 0}, {0, 4, true, 8, 4},
      {0, 7, false, 0, 7},   {9, 12, true, 9, 12},  {7, 0, true, 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "fg " << c.foreground << " bold " << c.bold);
    TerminalCell cell;
    cell.foreground = c.foreground;
    cell.background = c.background;
    cell.bold = c.bold;
    EXPECT_EQ(cell.shownForeground(), c.shownForeground);
    EXPECT_EQ(cell.shownBackground(), c.shownBackground);
  }
}

}  // namespace
}  // namespace droptune::testing
