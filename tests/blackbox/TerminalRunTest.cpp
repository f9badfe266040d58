// The built program in a real terminal emulator: what the progress row, the
// messages and the error report look like, and that every kind of end gives
// the terminal its cursor back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDirectory.h"
#include "support/TmuxScreen.h"

namespace droptune {
namespace {

using testing::droptuneBinary;
using testing::TempDirectory;
using testing::TmuxScreen;

const std::string kBlock = "\u2592";
const std::string kLight = "\u2591";
const std::string kDark = "\u2593";
constexpr int kAnsiBlue = 4;  // PC colour 1

std::string dropFile() {
  std::string drop;
  for (int line = 1; line <= 52; ++line) {
    drop += (line == 25 ? std::string("12/31/99") : "LINE " + std::to_string(line)) + "\r\n";
  }
  return drop;
}

// `rules` rules whose line-number text is empty: one progress block each.
std::string blockRules(int rules) {
  std::string text;
  for (int i = 0; i < rules; ++i) text += "\r\n\r\n\r\n";
  return text;
}

class TerminalRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxScreen::available()) GTEST_SKIP() << "tmux is not available";
  }

  // Runs `command` in the directory; $DROPTUNE is the program.
  TmuxScreen run(const std::string& command) const {
    return TmuxScreen::run("cd \"$RUN_DIRECTORY\" && " + command, 80, 25, std::chrono::seconds(20),
                           {{"RUN_DIRECTORY", directory_.path()}, {"DROPTUNE", droptuneBinary()}});
  }

  // The glyphs of `length` cells from `column` on.
  static std::string cells(const TmuxScreen& screen, int row, int column, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += screen.cell(row, column + i).glyph;
    return text;
  }

  static std::string repeated(const std::string& glyph, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += glyph;
    return text;
  }

  TempDirectory directory_;
};

TEST_F(TerminalRunTest, NormalRunEndsWithDoneOnTheBarAndTheCursorBelow) {
  directory_.write("DOOR.SYS", dropFile());
  directory_.write("DOORSYS.CFG", "");
  const TmuxScreen screen = run("\"$DROPTUNE\" >out");
  ASSERT_TRUE(screen.finished());
  EXPECT_EQ(screen.exitStatus(), 0);
  EXPECT_EQ(cells(screen, 19, 1, 35), repeated(kBlock, 35));
  EXPECT_EQ(cells(screen, 19, 36, 8), kLight + " DONE " + kDark);
  EXPECT_EQ(cells(screen, 19, 44, 35), repeated(kBlock, 35));
  for (int column = 1; column <= 78; ++column) {
    EXPECT_EQ(screen.cell(19, column).shownForeground(), 15) << column;
    EXPECT_EQ(screen.cell(19, column).shownBackground(), 0) << column;
  }
  EXPECT_EQ(screen.cell(19, 79).glyph, " ");
  EXPECT_EQ(screen.cell(19, 79).shownBackground(), kAnsiBlue);
  EXPECT_EQ(screen.cell(19, 80).shownBackground(), 0);
  EXPECT_EQ(screen.cursorRow(), 20);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_TRUE(screen.cursorVisible());

  const std::string out = directory_.read("out");  // the banner alone
  EXPECT_EQ(out.find("DONE"), std::string::npos);
  EXPECT_EQ(out.find('\xB1'), std::string::npos);
  EXPECT_EQ(out.find(kBlock), std::string::npos);
}

// Mended: with standard output closed, the terminal became descriptor 1 and
// the banner reached it raw.
TEST_F(TerminalRunTest, ClosedStandardDescriptorsTakeNothingTheRunOpens) {
  for (const char* closing : {">&-", "<&- >&- 2>&-"}) {
    SCOPED_TRACE(closing);
    directory_.write("DOOR.SYS", dropFile());
    directory_.write("DOORSYS.CFG", "");
    const TmuxScreen screen = run("\"$DROPTUNE\" " + std::string(closing));
    ASSERT_TRUE(screen.finished());
    EXPECT_EQ(screen.exitStatus(), 0);
    EXPECT_EQ(cells(screen, 19, 36, 8), kLight + " DONE " + kDark);
    EXPECT_EQ(screen.cell(2, 1).shownBackground(), 0) << "the banner reached the terminal";
    EXPECT_NE(directory_.read("DOOR.SYS"), dropFile());
  }
}

TEST_F(TerminalRunTest, MissingDropFileMessages) {
  const std::string head = "Can't find DOOR.SYS in ";
  const std::string tail = "... Terminating..";
  struct Case {
    std::string path;
    int pathRow, pathColumn;
    int tailRow, tailColumn;
  };
  const Case cases[] = {
      {"", 0, 0, 0, 0},
      {"nothere", 19, 28, 19, 35},
      {std::string(53, 'p'), 19, 28, 20, 1},
      {std::string(54, 'p'), 20, 1, 20, 55},
      {std::string(81, 'p'), 19, 28, 20, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.size());
    const TmuxScreen screen = run("\"$DROPTUNE\" " + c.path);
    ASSERT_TRUE(screen.finished());
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.cursorColumn(), 1);
    if (c.path.empty()) {
      EXPECT_EQ(screen.rowText(19).substr(4 * 3, 54),
                "Can't find DOOR.SYS in this Directory... Terminating..");
      EXPECT_EQ(screen.cell(19, 59).shownBackground(), kAnsiBlue);
      EXPECT_EQ(screen.cursorRow(), 20);
      continue;
    }
    EXPECT_EQ(cells(screen, 19, 5, 23), head);
    EXPECT_EQ(screen.cell(c.pathRow, c.pathColumn).glyph, c.path.substr(0, 1));
    EXPECT_EQ(screen.cell(c.pathRow, c.pathColumn).shownForeground(), 15);
    EXPECT_EQ(screen.cell(c.pathRow, c.pathColumn).shownBackground(), 0);
    EXPECT_EQ(cells(screen, c.tailRow, c.tailColumn, 17), tail);
    EXPECT_EQ(screen.cursorRow(), c.tailRow + 1);
  }
}

TEST_F(TerminalRunTest, ControlBytesInAPathShowAsGlyphs) {
  const TmuxScreen screen = run("\"$DROPTUNE\" \"$(printf 'a\\033[2Jb\\007\\015c')\"");
  ASSERT_TRUE(screen.finished());
  EXPECT_EQ(cells(screen, 19, 5, 23), "Can't find DOOR.SYS in ");
  EXPECT_EQ(cells(screen, 19, 28, 8), "a\u2190[2Jb\u2022\u266A");
  EXPECT_EQ(cells(screen, 19, 36, 18), "c... Terminating..");
}

TEST_F(TerminalRunTest, RunErrorReportOnTheNextRowInLightGreyOnBlack) {
  directory_.write("DOOR.SYS", dropFile());  // and no rule file: error 53
  const TmuxScreen screen = run("\"$DROPTUNE\"");
  ASSERT_TRUE(screen.finished());
  EXPECT_EQ(cells(screen, 19, 1, 26), repeated(kBlock, 26));
  const std::string report = screen.rowText(20);
  const std::string expected = "Error 53 at pgm-ctr: ";
  ASSERT_EQ(report.substr(0, expected.size()), expected);
  const std::size_t digits = report.find_first_not_of("0123456789", expected.size());
  ASSERT_GT(digits, expected.size()) << report;
  for (int column = 1; column <= static_cast<int>(digits); ++column) {
    EXPECT_EQ(screen.cell(20, column).shownForeground(), 7) << column;
    EXPECT_EQ(screen.cell(20, column).shownBackground(), 0) << column;
  }
  // The cause in plain words, on standard error below the released screen.
  EXPECT_EQ(screen.rowText(21).substr(0, 36), "droptune: DOORSYS.CFG: no such file ");
  EXPECT_EQ(screen.cursorRow(), 22);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(directory_.read("DOOR.SYS"), dropFile());

  // With standard error elsewhere the run still ends at the start of a row.
  const TmuxScreen quiet = run("\"$DROPTUNE\" 2>err");
  ASSERT_TRUE(quiet.finished());
  EXPECT_EQ(quiet.rowText(20).substr(0, expected.size()), expected);
  EXPECT_EQ(quiet.cursorRow(), 21);
  EXPECT_EQ(quiet.cursorColumn(), 1);
  EXPECT_EQ(directory_.read("err"), "droptune: DOORSYS.CFG: no such file\n");
}

TEST_F(TerminalRunTest, MarksPastRow25ScrollTheWholeScreen) {
  // 4 + 22 + 540 marks: the 561st scrolls once; the 52 writing marks follow
  // on row 25 up to column 58.
  directory_.write("DOOR.SYS", dropFile());
  directory_.write("DOORSYS.CFG", blockRules(540));
  const TmuxScreen screen = run("\"$DROPTUNE\"");
  ASSERT_TRUE(screen.finished());
  EXPECT_EQ(screen.exitStatus(), 0);
  EXPECT_EQ(screen.cell(1, 1).shownBackground(), kAnsiBlue);  // the banner's row 2 moved up
  for (int row = 18; row <= 24; ++row) {
    if (row == 19) continue;
    EXPECT_EQ(cells(screen, row, 1, 80), repeated(kBlock, 80)) << row;
  }
  EXPECT_EQ(cells(screen, 19, 1, 35), repeated(kBlock, 35));
  EXPECT_EQ(cells(screen, 19, 36, 8), kLight + " DONE " + kDark);
  EXPECT_EQ(cells(screen, 25, 1, 58), repeated(kBlock, 58));
  EXPECT_EQ(screen.cell(25, 59).glyph, " ");
  EXPECT_EQ(screen.cursorRow(), 20);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

// The display scrolls by itself, not through the banner's stream: with
// standard output in a file the marks still move the rows up. (This is the
// case a console that keeps no escape sequences, Wine's, can show.)
TEST_F(TerminalRunTest, MarksPastRow25ScrollTheDisplayWithTheBannerElsewhere) {
  directory_.write("DOOR.SYS", dropFile());
  directory_.write("DOORSYS.CFG", blockRules(540));
  const TmuxScreen screen = run("\"$DROPTUNE\" >out");
  ASSERT_TRUE(screen.finished());
  EXPECT_EQ(screen.exitStatus(), 0);
  EXPECT_EQ(cells(screen, 18, 1, 80), repeated(kBlock, 80));
  EXPECT_EQ(cells(screen, 19, 36, 8), kLight + " DONE " + kDark);
  EXPECT_EQ(cells(screen, 24, 1, 80), repeated(kBlock, 80));
  EXPECT_EQ(cells(screen, 25, 1, 58), repeated(kBlock, 58));
  EXPECT_EQ(screen.cell(25, 59).glyph, " ");
  EXPECT_EQ(screen.cell(17, 1).glyph, " ") << "the bar's row moved up with the rest";
  EXPECT_EQ(screen.cursorRow(), 20);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

// Standard output is a FIFO filled to the brim, so the program blocks in the
// banner's first write with the screen taken over. The shell waits (polling,
// with a deadline) until the screen's clear has been written, then signals.
std::string interruptedRun(const std::string& signal) {
  // A background job starts with SIGINT ignored, which droptune keeps; env
  // gives it the default back, as a job in the foreground would have.
  return "mkfifo out && exec 3<>out; "
         "dd if=/dev/zero of=out bs=1 count=16777216 oflag=nonblock 2>/dev/null; "
         "env --default-signal=INT \"$DROPTUNE\" >out & pid=$!; i=0; "
         "while [ \"$(sed -n 's/^wchar: //p' /proc/$pid/io)\" -lt 1000 ] && [ $i -lt 2000 ]; "
         "do sleep 0.01; i=$((i+1)); done; "
         "kill -" +
         signal + " $pid; wait $pid; echo $? >status";
}

TEST_F(TerminalRunTest, InterruptShowsTheCursorAgainAndEndsWith128PlusTheSignal) {
  struct Case {
    const char* signal;
    int status;
  };
  const Case cases[] = {{"INT", 130}, {"TERM", 143}, {"HUP", 129}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    TempDirectory directory;
    directory.write("DOOR.SYS", dropFile());
    directory.write("DOORSYS.CFG", "");
    const TmuxScreen screen = TmuxScreen::run(
        "cd \"$RUN_DIRECTORY\" && " + interruptedRun(c.signal), 80, 25, std::chrono::seconds(20),
        {{"RUN_DIRECTORY", directory.path()}, {"DROPTUNE", droptuneBinary()}});
    ASSERT_TRUE(screen.finished());
    EXPECT_EQ(directory.read("status"), std::to_string(c.status) + "\n");
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.cursorRow(), 1);  // where the clear left the screen's cursor
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(directory.read("DOOR.SYS"), dropFile());
  }
}

}  // namespace
}  // namespace droptune
