/*
 * Draws the progress row through a TextScreen onto a recording display, then reads back cells,
 * colours and cursor. SetUp takes the screen over and clears it; begin() then paints the bar on
 * row 19, mark() advances from column 5, and done() or message() ends the row with the cursor at
 * the start of a later one. Rows and columns count from 1. The expected numbers follow from
 * 80-column rows, so a change to the bar's start or the number of marks shifts many of them.
 */
#include "console/ProgressRow.h"

#include <gtest/gtest.h>

#include <string>

#include "console/TextScreen.h"
#include "support/ErrorOf.h"
#include "support/FakeTickClock.h"
#include "support/RecordingDisplay.h"

namespace droptune {
namespace {

using testing::FakeTickClock;
using testing::RecordingDisplay;

constexpr std::uint8_t kBlock = 0xB1;
constexpr std::uint8_t kMarkColours = 0x0F;
constexpr std::uint8_t kBarColours = 0x17;
// Eight cells, which done() puts in columns 36 to 43.
const std::string kDone = "\xB0 DONE \xB2";

class ProgressRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_.takeOver();
    progress_.clearScreen();
  }

  // What the display shows from `column` on in `row`, `length` cells.
  std::string shown(int row, int column, int length) const {
    // Columns count from 1 and string positions from 0, hence the - 1.
    return display_.rowText(row).substr(static_cast<std::size_t>(column - 1),
                                        static_cast<std::size_t>(length));
  }

  // The calls a run makes after begin: 22 load marks, `ruleMarks` rule marks,
  // then one writing mark per drop-file line while the row has room.
  void markLikeARun(int ruleMarks) {
    // begin() leaves the cursor in column 5, so these marks fill columns 5 to 26 and the first
    // rule mark lands in column 27.
    for (int i = 0; i < 22; ++i) {
      progress_.mark(ProgressRow::kBlock);
      progress_.pause();
    }
    for (int i = 0; i < ruleMarks; ++i) {
      progress_.mark('C');
      progress_.pause();
    }
    for (int line = 1; line <= 52; ++line) {
      // This looks at the column and not the row: once the rule marks have wrapped to row 20, the
      // column is small again and marking resumes there.
      if (progress_.column() < ProgressRow::kColumnLimit) progress_.mark(ProgressRow::kBlock);
      progress_.pause();
    }
  }

  // Members are initialised in the order declared, so the display and clock must stay above the
  // screen that is built from them, and the screen above the progress row.
  RecordingDisplay display_;
  FakeTickClock clock_;
  TextScreen screen_{display_, clock_};
  ProgressRow progress_{screen_};
};

TEST_F(ProgressRowTest, BeginPaintsTheBarAndFourBlocksAndLeavesColumn80) {
  // Painted after SetUp has cleared the screen, so this cell shows whether begin() wrote to column
  // 80.
  display_.paint(19, 80, "Z", 0x4E);
  progress_.begin();
  for (int column = 1; column <= 4; ++column) {
    EXPECT_EQ(display_.charAt(19, column), kBlock) << column;
    EXPECT_EQ(display_.attributeAt(19, column), kMarkColours) << column;
  }
  for (int column = 5; column <= 79; ++column) {
    EXPECT_EQ(display_.charAt(19, column), ' ') << column;
    EXPECT_EQ(display_.attributeAt(19, column), kBarColours) << column;
  }
  EXPECT_EQ(display_.charAt(19, 80), 'Z');
  EXPECT_EQ(display_.attributeAt(19, 80), 0x4E);
  EXPECT_EQ(progress_.column(), 5);
  EXPECT_EQ(display_.cursorRow(), 19);
  EXPECT_EQ(display_.cursorColumn(), 5);
  EXPECT_EQ(screen_.border(), 0);
  EXPECT_EQ(display_.attributeAt(18, 1), 7);  // cleared in attribute 7
}

TEST_F(ProgressRowTest, ColumnAroundTheRowEnd) {
  progress_.begin();
  screen_.moveTo(19, 79);
  progress_.mark('c');
  EXPECT_EQ(progress_.column(), 80);
  progress_.mark('C');
  // Column 80 is the last cell, so marking it wraps the cursor to row 20. column() then reports 1
  // and says nothing of the row change.
  EXPECT_EQ(progress_.column(), 1);
  EXPECT_EQ(screen_.cursorRow(), 20);
  EXPECT_EQ(display_.charAt(19, 80), 'C');
}

TEST_F(ProgressRowTest, NormalRunFillsTheRowByRuleMarks) {
  struct Case {
    int ruleMarks;
    int lastBlock;   // last column of row 19 holding a mark
    int row20Marks;  // marks that went on to row 20
  };
  // Writing marks start in column 27 + ruleMarks. With 0, all 52 fit and end in column 78; with 1,
  // they end in 79. With 53, the rule marks themselves reach 79 and no writing mark follows. With
  // 54, they fill column 80, the cursor wraps, and all 52 writing marks go to row 20.
  const Case cases[] = {{0, 78, 0}, {1, 79, 0}, {53, 79, 0}, {54, 80, 52}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ruleMarks);
    progress_.clearScreen();
    progress_.begin();
    markLikeARun(c.ruleMarks);
    progress_.done();
    for (int column = 1; column <= c.lastBlock; ++column) {
      // These cells hold the DONE text, which has blanks of its own, so they are compared as a
      // whole further down; their colours are still checked here.
      const bool done = column >= 36 && column <= 43;
      if (!done) {
        EXPECT_NE(display_.charAt(19, column), ' ') << column;
      }
      EXPECT_EQ(display_.attributeAt(19, column), kMarkColours) << column;
    }
    for (int column = c.lastBlock + 1; column <= 79; ++column) {
      EXPECT_EQ(display_.charAt(19, column), ' ') << column;
      EXPECT_EQ(display_.attributeAt(19, column), kBarColours) << column;
    }
    EXPECT_EQ(shown(19, 36, 8), kDone);
    EXPECT_EQ(shown(20, 1, c.row20Marks),
              std::string(static_cast<std::size_t>(c.row20Marks), static_cast<char>(kBlock)));
    EXPECT_EQ(display_.charAt(20, c.row20Marks + 1), ' ');
    EXPECT_EQ(display_.cursorRow(), 20);
    EXPECT_EQ(display_.cursorColumn(), 1);
  }
  EXPECT_EQ(clock_.polls(), 0);  // pause never waits
}

TEST_F(ProgressRowTest, DoneLandsAtRow19Column36WhereverTheCursorIs) {
  progress_.begin();
  screen_.moveTo(25, 75);
  // Six marks fill columns 75 to 80 of the last row; the wrap scrolls the screen and the other
  // four follow. The bar moves to row 18, while done() still writes to row 19.
  for (int i = 0; i < 10; ++i) progress_.mark(ProgressRow::kBlock);  // scrolls once
  progress_.done();
  EXPECT_EQ(display_.scrolls(), 1);
  EXPECT_EQ(shown(18, 1, 4), std::string(4, static_cast<char>(kBlock)));  // the bar moved up
  EXPECT_EQ(shown(19, 36, 8), kDone);
  for (int column = 36; column <= 43; ++column) {
    EXPECT_EQ(display_.attributeAt(19, column), kMarkColours) << column;
  }
  EXPECT_EQ(display_.cursorRow(), 20);
  EXPECT_EQ(display_.cursorColumn(), 1);
}

TEST_F(ProgressRowTest, MissingDropFileMessages) {
  const std::string head = "Can't find DOOR.SYS in ";
  const std::string tail = "... Terminating..";
  struct Case {
    std::string path;
    int pathRow, pathColumn;  // where the path starts
    int tailRow, tailColumn;  // where the last piece starts
  };
  // The head fills columns 5 to 27, leaving 53 cells for the path. 53 characters fit exactly and
  // the tail starts row 20. 54 do not fit, so the path moves whole to row 20. 80 still fill one
  // row, and the tail goes to row 21. 81 fit no single row, so the path starts in column 28 after
  // all, puts 28 characters on row 20 and the tail follows in column 29.
  const Case cases[] = {
      {"p:\\DOORS\\", 19, 28, 19, 37},        {std::string(53, 'p'), 19, 28, 20, 1},
      {std::string(54, 'p'), 20, 1, 20, 55},  {std::string(80, 'p'), 20, 1, 21, 1},
      {std::string(81, 'p'), 19, 28, 20, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.size());
    progress_.clearScreen();
    progress_.begin();
    progress_.message({head, c.path, tail});
    EXPECT_EQ(shown(19, 5, 23), head);
    EXPECT_EQ(display_.charAt(c.pathRow, c.pathColumn), 'p');
    // A path moved whole to the next row must leave nothing of itself behind on row 19.
    if (c.pathRow == 20) {
      EXPECT_EQ(display_.charAt(19, 28), ' ');
    }
    EXPECT_EQ(display_.attributeAt(c.pathRow, c.pathColumn), kMarkColours);
    EXPECT_EQ(shown(c.tailRow, c.tailColumn, 17), tail);
    EXPECT_EQ(display_.cursorRow(), c.tailRow + 1);
    EXPECT_EQ(display_.cursorColumn(), 1);
  }
}

TEST_F(ProgressRowTest, SinglePieceMessageEndsInColumn58) {
  const std::string text = "Can't find DOOR.SYS in this Directory... Terminating..";
  ASSERT_EQ(text.size(), 54u);
  progress_.begin();
  progress_.message({text});
  // From column 5 the 54 characters end in 5 + 54 - 1 = 58, so column 59 still shows the bar.
  EXPECT_EQ(shown(19, 5, 54), text);
  EXPECT_EQ(display_.charAt(19, 59), ' ');
  EXPECT_EQ(display_.attributeAt(19, 59), kBarColours);
  EXPECT_EQ(display_.cursorRow(), 20);
  EXPECT_EQ(display_.cursorColumn(), 1);
}

TEST_F(ProgressRowTest, ControlBytesInAPathAreOneColumnEach) {
  // The length is given because the text holds a NUL, at which a plain C string would end.
  const std::string path("\x1b[2J\r\n\t\x07\x00Z", 10);
  progress_.begin();
  progress_.message({"Can't find DOOR.SYS in ", path, "... Terminating.."});
  // The ten bytes take columns 28 to 37 as they are. Acted on instead, the CR, LF or escape
  // sequence would move the cursor or clear the screen, and the tail would not start in column 38.
  EXPECT_EQ(shown(19, 28, 10), path);
  EXPECT_EQ(shown(19, 38, 17), "... Terminating..");
}

TEST_F(ProgressRowTest, TooSmallDisplayRaises5) {
  // Each size lacks the place where done() writes: 18 rows have no row 19, and 35 columns have no
  // column 36.
  for (const auto& [rows, columns] : {std::pair{18, 80}, std::pair{25, 35}}) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
    RecordingDisplay display(rows, columns);
    TextScreen screen(display, clock_);
    screen.takeOver();
    ProgressRow progress(screen);
    // All three calls share one lambda, so the test fixes the error number but not which call
    // raises it.
    EXPECT_EQ(testing::errorOf([&] {
                progress.clearScreen();
                progress.begin();
                progress.done();
              }),
              5);
  }
}

}  // namespace
}  // namespace droptune
