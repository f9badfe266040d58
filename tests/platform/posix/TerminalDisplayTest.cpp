#include "platform/posix/TerminalDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/Cp437.h"
#include "console/TextScreen.h"
#include "renderer/TerminalRenderer.h"
#include "support/FakeTickClock.h"
#include "support/RecordingInterrupts.h"
#include "support/TempDirectory.h"
#include "support/TmuxScreen.h"

namespace droptune::posix {
namespace {

using testing::RecordingInterrupts;
using testing::TempDirectory;
using testing::TmuxScreen;

constexpr int kAnsiBlue = 4;

std::string quoted(const std::string& text) {
  std::string result = "'";
  for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// Runs the helper program in a pane, drawing `scenario` on its terminal; its
// standard output and error go to `out`.
TmuxScreen runScenario(const std::string& scenario, const std::string& out, int columns = 80,
                       int rows = 25, const std::string& locale = "C.UTF-8") {
  const std::string command =
      quoted(DROPTUNE_TERMINAL_SCENARIO) + " " + scenario + " >" + quoted(out) + " 2>&1";
  return TmuxScreen::run(command, columns, rows, std::chrono::seconds(30), {{"LC_ALL", locale}});
}

class TerminalDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxScreen::available()) GTEST_SKIP() << "tmux is not available";
  }

  TempDirectory directory_;
};

TEST(TerminalDisplayFileTest, WithoutTheDeviceItIsDetachedAndDropsEverything) {
  TempDirectory directory;
  RecordingInterrupts interrupts;
  TerminalDisplay display(directory.file("missing/tty"), true, interrupts);
  EXPECT_FALSE(display.attached());
  const DisplayStart start = display.takeOver();
  EXPECT_EQ(start.rows, 25);
  EXPECT_EQ(start.columns, 80);
  display.apply({{DisplayChange::Kind::kPut, 1, 1, "x", 7}});
  display.release(1, 2);
  EXPECT_TRUE(directory.names().empty());
  EXPECT_EQ(interrupts.trace(), "");
}

// The terminal gets frames: each brings it from what it shows to what the
// batches so far left, with the cursor hidden first and shown once at the
// end, also when the display ends without a release.
TEST(TerminalDisplayFileTest, SendsFramesAndShowsTheCursorOnce) {
  TempDirectory directory;
  directory.write("tty", "");
  const TerminalRenderer renderer(false, 25, 80);
  const std::vector<DisplayChange> first = {{DisplayChange::Kind::kClear, 1, 1, "", 0x17},
                                            {DisplayChange::Kind::kCursor, 1, 1, "", 7}};
  const std::vector<DisplayChange> second = {{DisplayChange::Kind::kPut, 3, 4, "\xB1x", 0x0F}};
  RecordingInterrupts interrupts;
  {
    TerminalDisplay display(directory.file("tty"), true, interrupts);
    ASSERT_TRUE(display.attached());
    const DisplayStart start = display.takeOver();  // a plain file has no size: 80 x 25
    EXPECT_NE(interrupts.terminal(), kNoTerminal);
    EXPECT_EQ(interrupts.restore(), renderer.showCursor());
    EXPECT_EQ(start.rows, 25);
    EXPECT_EQ(start.columns, 80);
    display.apply(first);
    display.apply(second);
    EXPECT_EQ(directory.read("tty"), "") << "a frame before its time";
    display.release(3, 6);
    EXPECT_EQ(interrupts.terminal(), kNoTerminal);
    display.release(3, 6);
  }
  EXPECT_EQ(interrupts.trace(), "terminal, no terminal");
  const std::string sent = directory.read("tty");
  EXPECT_TRUE(sent.starts_with(renderer.takeOver()));
  EXPECT_TRUE(sent.ends_with(renderer.release(3, 6)));
  EXPECT_EQ(sent.find(renderer.showCursor()), sent.size() - renderer.showCursor().size());
  if (TmuxScreen::available()) {
    const TmuxScreen screen = TmuxScreen::show(sent);
    ASSERT_TRUE(screen.finished());
    EXPECT_EQ(screen.cell(3, 4).glyph + screen.cell(3, 5).glyph, "\u2592x");
    EXPECT_EQ(screen.cell(3, 5).shownForeground(), 15);
    EXPECT_EQ(screen.cell(25, 80).shownBackground(), kAnsiBlue);
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), 6);
  }

  directory.write("tty", "");
  {
    TerminalDisplay display(directory.file("tty"), false, interrupts);
    display.takeOver();
    display.apply(second);
  }
  const std::string ended = directory.read("tty");
  EXPECT_TRUE(ended.starts_with(renderer.takeOver()));
  EXPECT_NE(ended.find('x'), std::string::npos) << "the last frame was lost";
  EXPECT_TRUE(ended.ends_with(renderer.showCursor()));
  EXPECT_EQ(interrupts.terminal(), kNoTerminal);
}

// Changes wait for the next frame, at most kBatchesPerFrame batches, be
// they batches or single cells; the frame sends the picture they left, not
// each of them: a cell drawn over and over goes once, with its last glyph.
TEST(TerminalDisplayFileTest, AFrameCarriesTheLastPictureOfItsBatches) {
  TempDirectory directory;
  directory.write("tty", "");
  RecordingInterrupts interrupts;
  TerminalDisplay display(directory.file("tty"), false, interrupts);
  display.takeOver();
  const auto mark = [](char glyph) {
    return std::vector<DisplayChange>{{DisplayChange::Kind::kPut, 19, 5, std::string(1, glyph), 7}};
  };
  for (int batch = 1; batch < TerminalRenderer::kBatchesPerFrame; ++batch) {
    if (batch % 2 == 0) {
      display.putCell(19, 5, 'a', 7, 19, 6);
    } else {
      display.apply(mark('b'));
    }
  }
  EXPECT_EQ(directory.read("tty"), "") << "a frame before its time";
  display.apply(mark('z'));
  const std::string frame = directory.read("tty");
  EXPECT_NE(frame.find('z'), std::string::npos);
  EXPECT_EQ(frame.find('a'), std::string::npos) << "a glyph drawn over within the frame was sent";
  EXPECT_EQ(frame.find('b'), std::string::npos) << "a glyph drawn over within the frame was sent";
  display.apply(mark('z'));
  display.flush();
  // The cursor the single cells placed is sent again; the cell is not.
  EXPECT_EQ(directory.read("tty"), frame + "\x1b[19;6H")
      << "a cell the terminal shows already was sent again";
}

TEST_F(TerminalDisplayTest, DrawsOnTheControllingTerminalAndNotOnStandardOutput) {
  const TmuxScreen screen = runScenario("progress", directory_.file("out"));
  ASSERT_TRUE(screen.finished());
  EXPECT_EQ(screen.exitStatus(), 0) << directory_.read("out");
  for (int column = 1; column <= 7; ++column) {
    EXPECT_EQ(screen.cell(19, column).glyph, "\u2592") << column;
    EXPECT_EQ(screen.cell(19, column).shownForeground(), 15) << column;
    EXPECT_EQ(screen.cell(19, column).shownBackground(), 0) << column;
  }
  EXPECT_EQ(screen.rowText(19).substr(7 * 3, 28), std::string(28, ' '));
  EXPECT_EQ(screen.cell(19, 8).shownBackground(), kAnsiBlue);
  EXPECT_EQ(screen.cell(19, 79).shownBackground(), kAnsiBlue);
  EXPECT_EQ(screen.cell(19, 36).glyph + screen.cell(19, 37).glyph, "\u2591 ");
  EXPECT_EQ(screen.cell(19, 38).glyph + screen.cell(19, 41).glyph, "DE");
  EXPECT_EQ(screen.cell(19, 43).glyph, "\u2593");
  EXPECT_EQ(screen.cursorRow(), 20);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_TRUE(screen.cursorVisible());
  const std::string out = directory_.read("out");
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_EQ(out.find("DONE"), std::string::npos) << out;
}

TEST_F(TerminalDisplayTest, TakesTheSizeOfTheTerminal) {
  const TmuxScreen screen = runScenario("corners", directory_.file("out"), 100, 30);
  ASSERT_TRUE(screen.finished());
  EXPECT_EQ(screen.exitStatus(), 0) << directory_.read("out");
  EXPECT_EQ(screen.cell(1, 1).glyph, "A");
  EXPECT_EQ(screen.cell(30, 100).glyph, "Z");
  EXPECT_EQ(screen.cursorRow(), 30);
  EXPECT_EQ(screen.cursorColumn(), 50);
}

TEST_F(TerminalDisplayTest, ControlBytesCannotReachTheTerminal) {
  struct Case {
    std::string locale;
    std::string escapeShownAs;
  };
  const Case cases[] = {{"C.UTF-8", "\u2190"}, {"C", "?"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const TmuxScreen screen = runScenario("controls", directory_.file("out"), 80, 25, c.locale);
    ASSERT_TRUE(screen.finished());
    EXPECT_EQ(screen.exitStatus(), 0) << directory_.read("out");
    EXPECT_EQ(screen.rowText(1).substr(0, 4), "keep");
    const std::string e = c.escapeShownAs;
    EXPECT_EQ(screen.rowText(10).substr(0, 10 + 2 * e.size()), e + "[2J" + e + "[1;1Hok");
  }
}

constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The model's cells at the end of a frame, and how many bytes the terminal
// had by then.
struct Snapshot {
  std::size_t sent = 0;
  std::vector<std::uint8_t> characters;
  std::vector<std::uint8_t> attributes;
  int cursorRow = 0;
  int cursorColumn = 0;
};

Snapshot snapshotOf(const TextScreen& screen, std::size_t sent) {
  Snapshot snapshot{sent, {}, {}, screen.cursorRow(), screen.cursorColumn()};
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      snapshot.characters.push_back(screen.charAt(row, column));
      snapshot.attributes.push_back(screen.attributeAt(row, column));
    }
  }
  return snapshot;
}

// Whether tmux shows the cell as the model holds it: glyph and colours.
::testing::AssertionResult showsCell(const TmuxScreen& terminal, const Snapshot& model, int row,
                                     int column) {
  const std::size_t at =
      static_cast<std::size_t>(row - 1) * 80 + static_cast<std::size_t>(column - 1);
  const std::uint8_t attribute = model.attributes[at];
  const auto& cell = terminal.cell(row, column);
  const std::string glyph = cp437ToUtf8(model.characters[at]);
  const int foreground = kAnsiOfPc[attribute & 0x07] + (attribute & 0x08);
  const int background = kAnsiOfPc[(attribute >> 4) & 0x07];
  if (cell.glyph == glyph && cell.shownForeground() == foreground &&
      cell.shownBackground() == background && cell.blink == ((attribute & 0x80) != 0)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "row " << row << " column " << column << ": shows \"" << cell.glyph << "\" "
         << cell.shownForeground() << "/" << cell.shownBackground() << ", the model \"" << glyph
         << "\" " << foreground << "/" << background;
}

// Frames skip every mark and scroll that a later one overtakes, yet after
// each frame the terminal shows exactly the model's picture: the cells and
// the cursor. Marks in changing colours wrap and scroll the screen many
// times over, frames come by count and by flush; last, output the model
// does not know (as the banner on standard output) scrolls with the
// terminal's own cells and is left alone.
TEST_F(TerminalDisplayTest, AfterEveryFrameTheTerminalShowsTheModel) {
  directory_.write("tty", "");
  RecordingInterrupts interrupts;
  testing::FakeTickClock clock;
  TerminalDisplay display(directory_.file("tty"), true, interrupts);
  TextScreen screen(display, clock);
  std::vector<Snapshot> frames;
  const auto sentSoFar = [&] {
    return static_cast<std::size_t>(std::filesystem::file_size(directory_.file("tty")));
  };
  const auto step = [&](const std::function<void()>& operation) {
    const std::size_t before = sentSoFar();
    operation();
    const std::size_t after = sentSoFar();
    if (after != before) frames.push_back(snapshotOf(screen, after));
  };
  step([&] { screen.takeOver(); });
  step([&] {
    screen.setColors(15, 1);
    screen.clear();
    screen.moveTo(2, 3);
    screen.putText("droptune frames");
  });
  const char kMarks[] = {'C', ' ', 'c', '\xB1', '\xDB'};
  // Frames by count, then a flush between two counts.
  const int flushEvery = TerminalRenderer::kBatchesPerFrame * 3 / 2;
  for (int i = 0; i < 2 * flushEvery; ++i) {
    step([&] {
      screen.setColors(i % 16, (i / 7) % 8);
      screen.putText(std::string(1, kMarks[i % 5]));
      if (i % flushEvery == flushEvery - 1) screen.flush();
    });
  }
  step([&] {
    screen.moveTo(25, 1);
    screen.flush();
  });
  // Drawn behind the model's back, as the banner is, then scrolled up three
  // rows by the model.
  const std::size_t foreignAt = directory_.read("tty").size();
  const std::string foreign = "\x1b[10;20H\x1b[0;33;40mFOREIGN";
  step([&] {
    for (int i = 0; i < 3; ++i) screen.newLine();
    screen.putText("after");
    screen.flush();
  });
  ASSERT_GE(frames.size(), 6u);
  std::string sent = directory_.read("tty");
  sent.insert(foreignAt, foreign);
  frames.back().sent += foreign.size();
  for (std::size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f + 1) + " of " + std::to_string(frames.size()));
    const Snapshot& model = frames[f];
    const TmuxScreen terminal = TmuxScreen::show(sent.substr(0, model.sent));
    ASSERT_TRUE(terminal.finished());
    const bool last = f + 1 == frames.size();
    int wrong = 0;
    for (int row = 1; row <= 25 && wrong < 5; ++row) {
      for (int column = 1; column <= 80 && wrong < 5; ++column) {
        if (last && row == 7 && column >= 20 && column < 27) continue;
        const auto shown = showsCell(terminal, model, row, column);
        if (!shown) ++wrong;
        EXPECT_TRUE(shown);
      }
    }
    EXPECT_EQ(terminal.cursorRow(), model.cursorRow);
    EXPECT_EQ(terminal.cursorColumn(), model.cursorColumn);
    if (last) {
      std::string shown;
      for (int column = 20; column < 27; ++column) shown += terminal.cell(7, column).glyph;
      EXPECT_EQ(shown, "FOREIGN");
    }
  }
}

}  // namespace
}  // namespace droptune::posix
