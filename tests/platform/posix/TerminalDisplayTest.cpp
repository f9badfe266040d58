#include "platform/posix/TerminalDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "renderer/TerminalRenderer.h"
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

TEST(TerminalDisplayFileTest, SendsEachBatchInOrderAndShowsTheCursorOnce) {
  TempDirectory directory;
  directory.write("tty", "");
  const TerminalRenderer renderer(false, 25, 80);
  const std::vector<DisplayChange> first = {{DisplayChange::Kind::kClear, 1, 1, "", 0x17},
                                            {DisplayChange::Kind::kCursor, 1, 1, "", 7}};
  const std::vector<DisplayChange> second = {{DisplayChange::Kind::kPut, 3, 4, "\xB1x", 0x0F}};
  RecordingInterrupts interrupts;
  {
    TerminalDisplay display(directory.file("tty"), false, interrupts);
    ASSERT_TRUE(display.attached());
    const DisplayStart start = display.takeOver();  // a plain file has no size: 80 x 25
    EXPECT_NE(interrupts.terminal(), kNoTerminal);
    EXPECT_EQ(interrupts.restore(), renderer.showCursor());
    EXPECT_EQ(start.rows, 25);
    EXPECT_EQ(start.columns, 80);
    display.apply(first);
    display.apply(second);
    display.release(3, 6);
    EXPECT_EQ(interrupts.terminal(), kNoTerminal);
    display.release(3, 6);
  }
  EXPECT_EQ(interrupts.trace(), "terminal, no terminal");
  EXPECT_EQ(directory.read("tty"), renderer.takeOver() + renderer.render(first) +
                                       renderer.render(second) + renderer.release(3, 6));

  directory.write("tty", "");
  {
    TerminalDisplay display(directory.file("tty"), false, interrupts);
    display.takeOver();
    display.apply(second);
  }
  EXPECT_EQ(directory.read("tty"),
            renderer.takeOver() + renderer.render(second) + renderer.showCursor());
  EXPECT_EQ(interrupts.terminal(), kNoTerminal);
}

// Batches are held back to save writes, but never for long: what has waited
// 10 ms goes with the next batch, and a few KiB go at once.
TEST(TerminalDisplayFileTest, HeldBatchesReachTheTerminalWithinTheirLimits) {
  TempDirectory directory;
  directory.write("tty", "");
  const TerminalRenderer renderer(false, 25, 80);
  const std::vector<DisplayChange> mark = {{DisplayChange::Kind::kPut, 19, 5, "\xB1", 0x0F}};
  RecordingInterrupts interrupts;
  TerminalDisplay display(directory.file("tty"), false, interrupts);
  display.takeOver();
  display.flush();
  display.apply(mark);
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  display.apply(mark);
  EXPECT_EQ(directory.read("tty"),
            renderer.takeOver() + renderer.render(mark) + renderer.render(mark));

  const std::size_t before = directory.read("tty").size();
  std::size_t sent = 0;
  while (directory.read("tty").size() == before && sent < 8192) {
    display.apply(mark);
    sent += renderer.render(mark).size();
  }
  EXPECT_LE(sent, 4096u + renderer.render(mark).size());
  display.flush();
  EXPECT_EQ(directory.read("tty").size(), before + sent);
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

}  // namespace
}  // namespace droptune::posix
