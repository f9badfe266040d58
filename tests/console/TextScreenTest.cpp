/*
 * Drives a TextScreen against a RecordingDisplay and checks both sides: the grid, cursor, colours
 * and pending wrap the screen holds, and the batches of changes the display received. The fixture
 * takes the display over before each test, so a test can write at once; tests that need another
 * size, a detached display or fresh counts build their own pair. Raised errors are compared by
 * their place, and pauses run on a fake clock, so no test really waits.
 */
#include "console/TextScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/RunError.h"
#include "support/ErrorOf.h"
#include "support/FakeTickClock.h"
#include "support/RecordingDisplay.h"

namespace droptune {
namespace {

using testing::FakeTickClock;
using testing::RecordingDisplay;
using Kind = DisplayChange::Kind;

class TextScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { screen_.takeOver(); }

  // The display must show exactly what the model holds.
  void expectDisplayMatchesModel() const {
    // This holds only while everything on the display came through the screen. A test that paints
    // on the display directly cannot use it.
    for (int row = 1; row <= screen_.rows(); ++row) {
      for (int column = 1; column <= screen_.columns(); ++column) {
        ASSERT_EQ(display_.charAt(row, column), screen_.charAt(row, column))
            << row << "," << column;
        ASSERT_EQ(display_.attributeAt(row, column), screen_.attributeAt(row, column))
            << row << "," << column;
      }
    }
    EXPECT_EQ(display_.cursorRow(), screen_.cursorRow());
    EXPECT_EQ(display_.cursorColumn(), screen_.cursorColumn());
  }

  // Reads the screen's own grid, not the display. The column simply counts up, so the stretch must
  // end within the row.
  std::string text(int row, int column, int length) const {
    std::string result;
    for (int i = 0; i < length; ++i) result += static_cast<char>(screen_.charAt(row, column + i));
    return result;
  }

  // The place of the error 5 the action raises; none when it raises nothing.
  static std::optional<ErrorPlace> placeOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const RunError& e) {
      // The number is checked here, so callers compare only the place. An exception of another
      // type passes through and fails the test.
      EXPECT_EQ(e.number(), 5);
      return e.place();
    }
    return std::nullopt;
  }

  // The display and the clock are declared before the screen because it is built from them;
  // members are destroyed in reverse order, so the screen also goes first.
  RecordingDisplay display_;
  FakeTickClock clock_;
  TextScreen screen_{display_, clock_};
};

TEST_F(TextScreenTest, TakeOverUsesDisplaySizeAndCursorAndReleaseIsIdempotent) {
  RecordingDisplay wide(30, 100);
  wide.setStartCursor(7, 42);
  TextScreen screen(wide, clock_);
  screen.takeOver();
  EXPECT_EQ(screen.rows(), 30);
  EXPECT_EQ(screen.columns(), 100);
  EXPECT_EQ(screen.cursorRow(), 7);
  EXPECT_EQ(screen.cursorColumn(), 42);
  // Attribute 7 is colour 7 on background 0, the state before any setColors().
  EXPECT_EQ(screen.attribute(), 7);
  EXPECT_FALSE(wide.cursorVisible());

  // Release must leave the visible cursor where the screen's cursor stands, here the last cell,
  // and not where it was at takeover.
  screen.moveTo(30, 100);
  screen.release();
  screen.release();
  EXPECT_EQ(wide.releases(), 1);
  EXPECT_TRUE(wide.cursorVisible());
  EXPECT_EQ(wide.cursorRow(), 30);
  EXPECT_EQ(wide.cursorColumn(), 100);
}

TEST_F(TextScreenTest, DisplayWithoutSizeCountsAs80By25) {
  // Zero rows and columns stand for a display that cannot tell its size.
  RecordingDisplay unsized(0, 0);
  TextScreen screen(unsized, clock_);
  screen.takeOver();
  EXPECT_EQ(screen.rows(), 25);
  EXPECT_EQ(screen.columns(), 80);
}

TEST_F(TextScreenTest, ClearBlanksInCurrentAttributeHomesCursorAndDropsPendingWrap) {
  // One byte in the last cell leaves a wrap pending, which clear() must drop rather than carry
  // out: the scroll count checked below stays 0.
  screen_.moveTo(25, 80);
  screen_.putText("x");
  ASSERT_TRUE(screen_.wrapPending());
  screen_.setColors(14, 2, 9);
  screen_.clear();
  EXPECT_FALSE(screen_.wrapPending());
  EXPECT_EQ(screen_.cursorRow(), 1);
  EXPECT_EQ(screen_.cursorColumn(), 1);
  EXPECT_EQ(screen_.charAt(25, 80), ' ');
  // Background 2 times 16 plus foreground 14 is 0x2E.
  EXPECT_EQ(screen_.attributeAt(13, 40), 0x2E);
  EXPECT_EQ(screen_.border(), 9);
  EXPECT_EQ(display_.scrolls(), 0);
  expectDisplayMatchesModel();
}

// Rows nothing was put on yet keep the clear's blanks through later writes
// and scrolls in another attribute.
TEST_F(TextScreenTest, UnwrittenCellsKeepTheBlanksOfTheClearAroundLaterWrites) {
  screen_.setColors(14, 2);
  screen_.clear();
  screen_.setColors(4, 3);
  screen_.moveTo(10, 20);
  screen_.putText("ab");
  screen_.moveTo(12, 80);
  screen_.putText("c");
  // Leaving row 25 scrolls once, so what was put on rows 10 and 12 is looked for on rows 9 and 11.
  screen_.moveTo(25, 1);
  screen_.newLine();
  EXPECT_EQ(text(9, 19, 4), " ab ");
  EXPECT_EQ(screen_.attributeAt(9, 20), 0x34);
  EXPECT_EQ(screen_.charAt(11, 80), 'c');
  // The cells are neighbours of written ones, then rows never written. Row 24 was row 25 before
  // the scroll and keeps 0x2E, while the new row 25 gets the current 0x34.
  for (const auto& [row, column] : {std::pair{9, 1}, {9, 80}, {11, 79}, {24, 40}, {1, 1}}) {
    EXPECT_EQ(screen_.charAt(row, column), ' ') << row << "," << column;
    EXPECT_EQ(screen_.attributeAt(row, column), 0x2E) << row << "," << column;
  }
  EXPECT_EQ(screen_.attributeAt(25, 40), 0x34);
  expectDisplayMatchesModel();
}

TEST_F(TextScreenTest, EveryByteIsOneCellAndNoneIsInterpreted) {
  // The length is given because the literal holds a zero byte, at which a string built from the
  // pointer alone would stop.
  const std::string item("\r\n\t\a\x1b\x00\x7f\x08\xff", 9);
  screen_.moveTo(5, 10);
  screen_.putText(item);
  EXPECT_EQ(text(5, 10, 9), item);
  EXPECT_EQ(screen_.cursorRow(), 5);
  EXPECT_EQ(screen_.cursorColumn(), 19);
  expectDisplayMatchesModel();
}

TEST_F(TextScreenTest, FitRuleMovesAnItemThatWouldPassColumn80) {
  struct Case {
    int column;
    int length;
    bool skipFit;
    int startRow;  // where the item's first byte lands (the cursor starts in row 10)
    int startColumn;
    int endRow;  // cursor afterwards
    int endColumn;
  };
  // An item fits when column + length - 1 is at most 80. From column 28, 53 bytes end in column 80
  // and the cursor goes to row 11, column 1. With 54 they would end in 81, so all move to row 11
  // and the cursor stops in column 55. With 81, no row could hold them: 53 stay in row 10, 28
  // follow, and the cursor stops in column 29.
  const Case cases[] = {
      {1, 80, false, 10, 1, 11, 1},     // a whole row fits
      {2, 80, false, 11, 1, 12, 1},     // a whole row one column late moves
      {28, 53, false, 10, 28, 11, 1},   // ends exactly in column 80
      {28, 54, false, 11, 1, 11, 55},   // one more moves as a whole
      {28, 81, false, 10, 28, 11, 29},  // longer than a row: starts in place, wraps
      {28, 54, true, 10, 28, 11, 2},    // skipped: wraps where it stands
      {80, 1, false, 10, 80, 11, 1},   {80, 2, false, 11, 1, 11, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.column) + ", length " + std::to_string(c.length));
    screen_.clear();
    screen_.moveTo(10, c.column);
    std::string item(static_cast<std::size_t>(c.length), 'a');
    // A first byte unlike the rest shows where the item starts, not just that some part of it is
    // there.
    item.front() = 'S';
    screen_.putText(item, c.skipFit);
    EXPECT_EQ(screen_.charAt(c.startRow, c.startColumn), 'S');
    EXPECT_EQ(screen_.cursorRow(), c.endRow);
    EXPECT_EQ(screen_.cursorColumn(), c.endColumn);
    // A moved item must leave nothing behind where the cursor stood.
    if (c.startRow == 11) {
      EXPECT_EQ(screen_.charAt(10, c.column), ' ');
    }
    EXPECT_FALSE(screen_.wrapPending());
    expectDisplayMatchesModel();
  }
}

TEST_F(TextScreenTest, FitRuleOnTheBottomRowScrolls) {
  screen_.moveTo(25, 60);
  // From column 60, 30 bytes would end in column 89, so the item moves to the next row. Below row
  // 25 there is none, so the screen scrolls once and the item starts in column 1 of row 25.
  screen_.putText(std::string(30, 'b'));
  EXPECT_EQ(display_.scrolls(), 1);
  EXPECT_EQ(text(25, 1, 30), std::string(30, 'b'));
  EXPECT_EQ(screen_.charAt(24, 60), ' ');
  EXPECT_EQ(screen_.cursorColumn(), 31);
  expectDisplayMatchesModel();
}

TEST_F(TextScreenTest, OneOperationIsOneBatchEndingWithTheCursor) {
  screen_.setColors(15, 1);
  screen_.moveTo(25, 79);
  const std::size_t before = display_.batches().size();
  // Skipping the fit rule splits the item: "ab" fills columns 79 and 80, and "cd" needs a scroll
  // first. All of it must still arrive as one batch.
  screen_.putText("abcd", true);
  ASSERT_EQ(display_.batches().size(), before + 1);
  const auto& batch = display_.batches().back();
  ASSERT_EQ(batch.size(), 4u);
  // Background 1 times 16 plus foreground 15 is 0x1F.
  EXPECT_EQ(batch[0], (DisplayChange{Kind::kPut, 25, 79, "ab", 0x1F}));
  EXPECT_EQ(batch[1], (DisplayChange{Kind::kScrollUp, 1, 1, "", 0x1F}));
  EXPECT_EQ(batch[2], (DisplayChange{Kind::kPut, 25, 1, "cd", 0x1F}));
  // Cursor changes are expected with attribute 7, whatever the current colours are.
  EXPECT_EQ(batch[3], (DisplayChange{Kind::kCursor, 25, 3, "", 7}));

  // A mark within the row reaches the display as one cell; a display that
  // takes no such cell gets it as the same batch as any text.
  screen_.moveTo(19, 5);
  screen_.putCharacter('\xB1');
  // Three batches since the count was taken: one each for putText(), moveTo() and putCharacter().
  ASSERT_EQ(display_.batches().size(), before + 3);
  EXPECT_EQ(display_.batches().back(), (std::vector<DisplayChange>{
                                           {Kind::kPut, 19, 5, "\xB1", 0x1F},
                                           {Kind::kCursor, 19, 6, "", 7},
                                       }));
}

TEST_F(TextScreenTest, ScrollMovesEveryDisplayedCellAndBlanksBottomRowInCurrentAttribute) {
  // The screen's grid knows nothing of this text, so only a scroll of the display's own cells can
  // carry it from row 2 to row 1.
  display_.paint(2, 10, "BANNER", 0x17);  // drawn behind the screen's back
  screen_.moveTo(1, 1);
  screen_.putText("top");
  screen_.moveTo(25, 1);
  screen_.putText("bottom");
  screen_.setColors(4, 3);
  screen_.newLine();
  EXPECT_EQ(display_.scrolls(), 1);
  EXPECT_EQ(text(24, 1, 6), "bottom");
  EXPECT_EQ(screen_.charAt(1, 1), ' ');  // row 1 is lost
  EXPECT_EQ(screen_.attributeAt(25, 1), 0x34);
  EXPECT_EQ(screen_.attributeAt(25, 80), 0x34);
  // Column 10 is index 9 of the row's text.
  EXPECT_EQ(display_.rowText(1).substr(9, 6), "BANNER");
  EXPECT_EQ(display_.attributeAt(25, 40), 0x34);
}

TEST_F(TextScreenTest, ItemOverRowEndsContinuesOnNextRowAndScrollsOnlyWhenBytesFollow) {
  screen_.moveTo(10, 79);
  screen_.putText("abc", true);
  EXPECT_EQ(text(10, 79, 2), "ab");
  EXPECT_EQ(screen_.charAt(11, 1), 'c');
  EXPECT_EQ(screen_.cursorRow(), 11);
  EXPECT_EQ(screen_.cursorColumn(), 2);

  screen_.moveTo(25, 79);
  // "wx" ends in the last cell, but "yz" follows in the same item, so the scroll happens at once
  // and no wrap is left pending.
  screen_.putText("wxyz", true);
  EXPECT_EQ(display_.scrolls(), 1);
  EXPECT_EQ(text(24, 79, 2), "wx");
  EXPECT_EQ(text(25, 1, 2), "yz");
  EXPECT_FALSE(screen_.wrapPending());
  expectDisplayMatchesModel();
}

TEST_F(TextScreenTest, ItemEndingInColumn80BelowRow25WrapsAtOnce) {
  // Columns 78 to 80 take the three bytes. Only the bottom row holds a wrap back; here the cursor
  // goes straight to row 20, column 1.
  screen_.moveTo(19, 78);
  screen_.putText("xyz");
  EXPECT_FALSE(screen_.wrapPending());
  EXPECT_EQ(screen_.cursorRow(), 20);
  EXPECT_EQ(screen_.cursorColumn(), 1);
  screen_.newLine();  // leaves row 20 empty
  EXPECT_EQ(screen_.cursorRow(), 21);
  EXPECT_EQ(display_.scrolls(), 0);
}

TEST_F(TextScreenTest, PendingWrapAtRow25Column80WaitsForTheNextOutput) {
  struct Case {
    const char* name;
    std::function<void(TextScreen&)> next;
    int scrolls;
    int itemRow;  // where "xyz" stands afterwards
    int cursorRow;
    int cursorColumn;
  };
  // The pending wrap costs one scroll when output follows. newLine() scrolls twice, once for the
  // wrap and once for its own line, while endLine() is content with the line start the wrap gave
  // it. moveTo() drops the wrap, so even a later putText() scrolls nothing. setColors() is no
  // output and leaves everything in place.
  const Case cases[] = {
      {"nothing", [](TextScreen&) {}, 0, 25, 25, 1},
      {"putText", [](TextScreen& s) { s.putText("q"); }, 1, 24, 25, 2},
      {"putText of a full row", [](TextScreen& s) { s.putText(std::string(80, 'r')); }, 1, 24, 25,
       1},
      {"newLine", [](TextScreen& s) { s.newLine(); }, 2, 23, 25, 1},
      {"endLine", [](TextScreen& s) { s.endLine(); }, 1, 24, 25, 1},
      {"moveTo", [](TextScreen& s) { s.moveTo(3, 4); }, 0, 25, 3, 4},
      {"moveTo then putText",
       [](TextScreen& s) {
         s.moveTo(3, 4);
         s.putText("q");
       },
       0, 25, 3, 5},
      {"setColors", [](TextScreen& s) { s.setColors(2, 5, 1); }, 0, 25, 25, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new display for each case lets the scroll count start at zero.
    RecordingDisplay display;
    TextScreen screen(display, clock_);
    screen.takeOver();
    screen.moveTo(25, 78);
    screen.putText("xyz");
    ASSERT_TRUE(screen.wrapPending());
    // The cursor already reads column 1 of row 25 although "xyz" still stands in that row;
    // wrapPending() alone tells this from an ordinary line start.
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(display.cursorRow(), 25);
    EXPECT_EQ(display.cursorColumn(), 1);
    c.next(screen);
    EXPECT_EQ(display.scrolls(), c.scrolls);
    EXPECT_EQ(screen.charAt(c.itemRow, 80), 'z');
    EXPECT_EQ(display.charAt(c.itemRow, 80), 'z');
    EXPECT_EQ(screen.cursorRow(), c.cursorRow);
    EXPECT_EQ(screen.cursorColumn(), c.cursorColumn);
    EXPECT_EQ(display.cursorRow(), c.cursorRow);
    EXPECT_EQ(display.cursorColumn(), c.cursorColumn);
  }
}

TEST_F(TextScreenTest, FullRowItemOnPendingWrapScrollsFirstAndPendsAgain) {
  screen_.moveTo(25, 1);
  screen_.putText(std::string(80, 'a'));
  ASSERT_TRUE(screen_.wrapPending());
  // The first byte carries out the old wrap with one scroll; the last one fills column 80 again
  // and leaves a new wrap pending without a second scroll.
  screen_.putText(std::string(80, 'b'));
  EXPECT_TRUE(screen_.wrapPending());
  EXPECT_EQ(display_.scrolls(), 1);
  EXPECT_EQ(screen_.charAt(24, 80), 'a');
  EXPECT_EQ(screen_.charAt(25, 1), 'b');
  expectDisplayMatchesModel();
}

// Without a display the screen records nothing, yet its grid, cursor and
// pending wrap must follow the same operations exactly: the save's marks
// depend on the cursor column.
TEST_F(TextScreenTest, DetachedScreenKeepsTheSameGridAndCursorWithoutBatches) {
  RecordingDisplay detachedDisplay;
  detachedDisplay.setAttached(false);
  TextScreen detached(detachedDisplay, clock_);
  detached.takeOver();
  // The steps build on each other, and both screens run them in the same order. For example, "abc"
  // leaves a wrap pending in row 25, which the 170 bytes after it must carry out first.
  const std::function<void(TextScreen&)> steps[] = {
      [](TextScreen& s) { s.setColors(15, 1); },
      [](TextScreen& s) { s.putText(std::string(200, 'x')); },
      [](TextScreen& s) { s.moveTo(25, 78); },
      [](TextScreen& s) { s.putText("abc"); },
      [](TextScreen& s) { s.putText(std::string(170, 'y'), true); },
      [](TextScreen& s) { s.newLine(); },
      [](TextScreen& s) { s.putText("fit rule moves this", false); },
      [](TextScreen& s) { s.clear(); },
      [](TextScreen& s) { s.moveTo(19, 79); },
      [](TextScreen& s) { s.putText("zz"); },
      [](TextScreen& s) {  // single marks up to, onto and past the row's end
        s.moveTo(25, 70);
        // Eleven marks fill columns 70 to 80, the twelfth scrolls, the 91st reaches column 80
        // again and the next one scrolls once more, which leaves the cursor in column 10.
        for (int i = 0; i < 100; ++i) s.putText("m");
      },
  };
  for (const auto& step : steps) {
    step(screen_);
    step(detached);
    ASSERT_EQ(detached.cursorRow(), screen_.cursorRow());
    ASSERT_EQ(detached.cursorColumn(), screen_.cursorColumn());
    ASSERT_EQ(detached.wrapPending(), screen_.wrapPending());
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(detached.charAt(row, column), screen_.charAt(row, column))
            << row << "," << column;
        ASSERT_EQ(detached.attributeAt(row, column), screen_.attributeAt(row, column));
      }
    }
  }
  EXPECT_TRUE(detachedDisplay.batches().empty());
  // Compares the attached pair only; the detached screen was compared with it cell by cell after
  // each step.
  expectDisplayMatchesModel();
}

TEST_F(TextScreenTest, NewLineGoesToColumn1OfNextRowWithoutWriting) {
  screen_.moveTo(4, 33);
  screen_.setColors(1, 4);
  screen_.newLine();
  EXPECT_EQ(screen_.cursorRow(), 5);
  EXPECT_EQ(screen_.cursorColumn(), 1);
  // Still 7 and not the new 0x41: moving to the next row colours no cell unless the screen
  // scrolls.
  EXPECT_EQ(screen_.attributeAt(5, 1), 7);
  screen_.moveTo(25, 33);
  screen_.newLine();
  EXPECT_EQ(screen_.cursorRow(), 25);
  EXPECT_EQ(display_.scrolls(), 1);
  expectDisplayMatchesModel();
}

TEST_F(TextScreenTest, EndLineLeavesACursorAtTheStartOfALineAlone) {
  const struct {
    int row, column;
    // Only a cursor past column 1 moves on. From row 25, column 80 that takes a scroll; in column
    // 1 of row 25 nothing happens.
    int scrolls, cursorRow;
  } cases[] = {{4, 33, 0, 5}, {4, 1, 0, 4}, {25, 80, 1, 25}, {25, 1, 0, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    RecordingDisplay display;
    TextScreen screen(display, clock_);
    screen.takeOver();
    screen.moveTo(c.row, c.column);
    const std::size_t batches = display.batches().size();
    screen.endLine();
    // In column 1 the display gets no batch at all, not even a cursor change.
    EXPECT_EQ(display.batches().size(), batches + (c.column == 1 ? 0 : 1));
    EXPECT_EQ(display.scrolls(), c.scrolls);
    EXPECT_EQ(screen.cursorRow(), c.cursorRow);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(display.cursorRow(), c.cursorRow);
    EXPECT_EQ(display.cursorColumn(), 1);
  }
}

TEST_F(TextScreenTest, MoveToOutsideTheScreenRaises5AndKeepsTheCursor) {
  const std::pair<int, int> outside[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, -1}};
  // Both corners are valid positions. The cursor is then parked at 12,34, which each refused move
  // must leave alone.
  screen_.moveTo(25, 80);
  screen_.moveTo(1, 1);
  screen_.moveTo(12, 34);
  for (const auto& [row, column] : outside) {
    SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
    EXPECT_EQ(placeOf([&] { screen_.moveTo(row, column); }), ErrorPlace::kScreenMoveTo);
    EXPECT_EQ(screen_.cursorRow(), 12);
    EXPECT_EQ(screen_.cursorColumn(), 34);
  }
}

TEST_F(TextScreenTest, SetColorsBuildsTheAttribute) {
  struct Case {
    std::optional<int> foreground, background, border;
    std::uint8_t attribute;  // after the call, starting from 0x87 (blinking grey on black)
    int borderAfter;
  };
  // Foregrounds 16 to 31 set the blink bit 0x80: 30 gives 14 with blink, or 0x8E. Backgrounds lose
  // their bit 8, so 9 acts as 1, and 16 on 9 gives 0x90. An absent value leaves its part of the
  // attribute, or the border, as it was.
  const Case cases[] = {
      {15, {}, {}, 0x0F, 3},  // a foreground clears blink
      {{}, 1, {}, 0x97, 3},   // a background keeps foreground and blink
      {30, {}, {}, 0x8E, 3},  // 16 and up: blink with the value modulo 16
      {16, 9, 0, 0x90, 0},    // 8..15 as background act as 0..7
      {0, 7, {}, 0x70, 3},   {{}, {}, 15, 0x87, 15}, {31, 15, 15, 0xFF, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attribute));
    // Foreground 23 is 7 with blink, so each case starts from 0x87 and border 3 whatever the case
    // before left.
    screen_.setColors(23, 0, 3);
    ASSERT_EQ(screen_.attribute(), 0x87);
    screen_.setColors(c.foreground, c.background, c.border);
    EXPECT_EQ(screen_.attribute(), c.attribute);
    EXPECT_EQ(screen_.border(), c.borderAfter);
  }
}

TEST_F(TextScreenTest, SetColorsOutOfRangeRaises5AfterApplyingTheValuesBefore) {
  struct Case {
    std::optional<int> foreground, background, border;
    ErrorPlace place;
    std::uint8_t attribute;  // starting from 0x07, border 2
  };
  // The values are checked and applied in the order foreground, background, border. With 4, 16, 1
  // the foreground is already set when the background raises the error, which gives 0x04, and the
  // border is not reached. With 32 first, nothing changes.
  const Case cases[] = {
      {32, 1, 1, ErrorPlace::kScreenForeground, 0x07},
      {-1, {}, {}, ErrorPlace::kScreenForeground, 0x07},
      {4, 16, 1, ErrorPlace::kScreenBackground, 0x04},
      {{}, -1, {}, ErrorPlace::kScreenBackground, 0x07},
      {4, 5, 16, ErrorPlace::kScreenBorder, 0x54},
      {{}, {}, -1, ErrorPlace::kScreenBorder, 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.place));
    screen_.setColors(7, 0, 2);
    EXPECT_EQ(placeOf([&] { screen_.setColors(c.foreground, c.background, c.border); }), c.place);
    EXPECT_EQ(screen_.attribute(), c.attribute);
    // The border comes last, so it keeps its 2 in each of these cases.
    EXPECT_EQ(screen_.border(), 2);
  }
}

TEST_F(TextScreenTest, CursorColumnAroundColumn80) {
  screen_.moveTo(19, 78);
  screen_.putText("a");
  EXPECT_EQ(screen_.cursorColumn(), 79);
  screen_.putText("b");
  EXPECT_EQ(screen_.cursorColumn(), 80);
  screen_.putText("c");
  EXPECT_EQ(screen_.cursorColumn(), 1);
  EXPECT_EQ(screen_.cursorRow(), 20);
}

TEST_F(TextScreenTest, PauseWaitsTheRoundedNumberOfTicks) {
  struct Case {
    double seconds;
    std::uint32_t ticks;
  };
  // The last case gives the rate: 1573040 ticks in 86400 seconds are about 18.2 a second. Half a
  // tick therefore lies between 0.0274 and 0.0275 seconds, where rounding turns from 0 to 1.
  const Case cases[] = {
      {0.0, 0}, {0.02, 0}, {0.0274, 0}, {0.0275, 1}, {0.5, 9}, {1.0, 18}, {86400.0, 1573040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    FakeTickClock clock(0xFFFFFFF0u);  // the count wraps during the longer waits
    TextScreen screen(display_, clock);
    // The display is shared by all cases, so its flushes are counted as a difference.
    const int flushesBefore = display_.flushes();
    screen.pause(c.seconds);
    // Unsigned subtraction gives the elapsed ticks across the wrap as well: after 18 ticks the
    // count stands at 2, and 2 - 0xFFFFFFF0 is 18 again in 32 bits.
    EXPECT_EQ(static_cast<std::uint32_t>(clock.now() - 0xFFFFFFF0u), c.ticks);
    // A real wait shows what the display holds back first.
    EXPECT_EQ(display_.flushes() - flushesBefore, c.ticks == 0 ? 0 : 1);
    if (c.ticks == 0) {
      EXPECT_EQ(clock.polls(), 0);
    }
  }
}

TEST_F(TextScreenTest, PauseOutsideZeroTo86400SecondsRaises5WithoutWaiting) {
  // The first and third values lie just outside the range. NaN compares false with everything, so
  // a test for "too small or too large" alone would let it through.
  for (double seconds : {-0.001, -1.0, 86400.001, 1e300, std::nan("")}) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(placeOf([&] { screen_.pause(seconds); }), ErrorPlace::kScreenPause);
  }
  EXPECT_EQ(clock_.polls(), 0);
}

TEST_F(TextScreenTest, LargerDisplayMovesTheLimitsWithIt) {
  RecordingDisplay display(30, 100);
  TextScreen screen(display, clock_);
  screen.takeOver();
  screen.moveTo(10, 30);
  // 30 + 71 - 1 is 100, so the item just fits and stays in row 10; with a limit of 80 it would
  // have moved.
  screen.putText(std::string(71, 'a'));  // ends in column 100
  EXPECT_EQ(screen.charAt(10, 30), 'a');
  EXPECT_EQ(screen.cursorRow(), 11);
  screen.moveTo(30, 98);
  // The wrap is held back in the last cell of this display, row 30, column 100.
  screen.putText("xyz");
  EXPECT_TRUE(screen.wrapPending());
  EXPECT_EQ(testing::errorOf([&] { screen.moveTo(31, 1); }), 5);
  EXPECT_EQ(testing::errorOf([&] { screen.moveTo(1, 101); }), 5);
}

}  // namespace
}  // namespace droptune
