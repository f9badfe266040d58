#include "renderer/TerminalRenderer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "base/Cp437.h"
#include "support/TmuxScreen.h"

namespace droptune {
namespace {

using testing::TmuxScreen;
using Kind = DisplayChange::Kind;

DisplayChange put(int row, int column, const std::string& text, std::uint8_t attribute) {
  return {Kind::kPut, row, column, text, attribute};
}

DisplayChange cursor(int row, int column) { return {Kind::kCursor, row, column, "", 7}; }

// The ANSI number of each PC colour: black, blue, green, cyan, red, magenta,
// brown, light grey.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kAnsiBlue = 4;
constexpr int kAnsiCyan = 6;

// Every byte 0x00..0xFF, 64 to a row from row 1, column 1.
std::vector<DisplayChange> allBytes(std::uint8_t attribute) {
  std::vector<DisplayChange> changes;
  for (int row = 0; row < 4; ++row) {
    std::string text;
    for (int i = 0; i < 64; ++i) text += static_cast<char>(row * 64 + i);
    changes.push_back(put(row + 1, 1, text, attribute));
  }
  return changes;
}

// Row labels written straight to the terminal, as the banner would be.
std::string labelledRows() {
  std::string bytes;
  for (int row = 1; row <= 25; ++row) {
    bytes += "\x1b[" + std::to_string(row) + ";1Hrow " + std::to_string(row);
  }
  return bytes;
}

// The length of the escape sequence at `at`, if it is one this renderer may
// send (CSI with digits, ';' and '?', or ESC D); 0 otherwise.
std::size_t ownEscapeLength(const std::string& bytes, std::size_t at) {
  if (at + 1 < bytes.size() && bytes[at + 1] == 'D') return 2;
  if (at + 1 >= bytes.size() || bytes[at + 1] != '[') return 0;
  std::size_t end = at + 2;
  while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) ||
                                bytes[end] == ';' || bytes[end] == '?')) {
    ++end;
  }
  if (end >= bytes.size() || std::string("Hmhl").find(bytes[end]) == std::string::npos) return 0;
  return end + 1 - at;
}

class TerminalRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxScreen::available()) GTEST_SKIP() << "tmux is not available";
  }
};

TEST(TerminalRendererBytesTest, NoByteOfTheScreenReachesTheTerminalAsAControl) {
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "raw");
    const TerminalRenderer renderer(utf8, 25, 80);
    const std::string bytes = renderer.render(allBytes(0x8F));
    int escapes = 0;
    for (std::size_t at = 0; at < bytes.size();) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == 0x1B) {
        const std::size_t length = ownEscapeLength(bytes, at);
        ASSERT_GT(length, 0u) << "stray ESC at " << at;
        ++escapes;
        at += length;
        continue;
      }
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "byte " << int(byte) << " at " << at;
      if (!utf8) {
        EXPECT_FALSE(byte >= 0x80 && byte <= 0x9F) << "C1 byte " << int(byte);
      }
      ++at;
    }
    EXPECT_EQ(escapes, 8);  // a position and colours per run, nothing from the text
  }
}

TEST(TerminalRendererBytesTest, RawGlyphsAreTheCp437BytesExceptControls) {
  struct Case {
    std::uint8_t byte;
    std::string shown;
  };
  const Case cases[] = {{'A', "A"},     {' ', " "},  {0xB1, "\xB1"}, {0xFF, "\xFF"},
                        {0xA0, "\xA0"}, {0x00, "?"}, {0x1B, "?"},    {0x0D, "?"},
                        {0x7F, "?"},    {0x9B, "?"}, {0x80, "?"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.byte));
    EXPECT_EQ(TerminalRenderer::glyph(c.byte, false), c.shown);
  }
}

TEST(TerminalRendererBytesTest, AMarkCostsAPositionColoursAndItsGlyph) {
  TerminalRenderer raw(false, 25, 80);
  // The terminal's cursor already stands after the mark: no move is sent.
  EXPECT_EQ(raw.render({put(19, 27, "C", 0x0F), cursor(19, 28)}), "\x1b[19;27H\x1b[0;97;40mC");
  // Text that ends in the last column leaves the terminal's cursor there, so
  // the screen's cursor (already wrapped) is sent.
  const std::string atEdge = raw.render({put(25, 78, "xyz", 0x07), cursor(25, 1)});
  EXPECT_TRUE(atEdge.ends_with("\x1b[25;1H")) << atEdge;
}

TEST_F(TerminalRendererTest, Utf8GlyphsShowAsTheirCp437Pictures) {
  const TerminalRenderer renderer(true, 25, 80);
  const TmuxScreen screen = TmuxScreen::show(renderer.render(allBytes(0x07)));
  ASSERT_TRUE(screen.finished());
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string expected = cp437ToUtf8(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(screen.cell(1 + byte / 64, 1 + byte % 64).glyph, expected);
  }
  EXPECT_EQ(screen.cell(3, 1 + 0xB1 % 64).glyph, "\u2592");
  EXPECT_EQ(screen.cell(1, 1 + 0x1B).glyph, "\u2190");
}

TEST_F(TerminalRendererTest, EveryAttributeShowsInItsOwnColoursWhateverCameBefore) {
  const TerminalRenderer renderer(true, 25, 80);
  std::string bytes;
  for (int attribute = 0; attribute < 256; ++attribute) {
    // What the banner may have left: bold, blink, other colours, another place.
    bytes += "\x1b[1;5;33;46m\x1b[24;70H";
    bytes += renderer.render(
        {put(1 + attribute / 64, 1 + attribute % 64, "X", static_cast<std::uint8_t>(attribute))});
  }
  const TmuxScreen screen = TmuxScreen::show(bytes);
  ASSERT_TRUE(screen.finished());
  for (int attribute = 0; attribute < 256; ++attribute) {
    SCOPED_TRACE(attribute);
    const auto& cell = screen.cell(1 + attribute / 64, 1 + attribute % 64);
    EXPECT_EQ(cell.glyph, "X");
    EXPECT_EQ(cell.shownForeground(), kAnsiOfPc[attribute & 0x07] + (attribute & 0x08));
    EXPECT_EQ(cell.shownBackground(), kAnsiOfPc[(attribute >> 4) & 0x07]);
    EXPECT_EQ(cell.blink, (attribute & 0x80) != 0);
    EXPECT_FALSE(cell.bold);
  }
}

TEST_F(TerminalRendererTest, ScrollMovesTheTerminalsOwnCellsAndBlanksTheBottomRow) {
  const TerminalRenderer renderer(true, 25, 80);
  const TmuxScreen screen =
      TmuxScreen::show(labelledRows() + renderer.render({put(25, 10, "last", 0x1F),
                                                         {Kind::kScrollUp, 1, 1, "", 0x34},
                                                         cursor(25, 1)}));
  ASSERT_TRUE(screen.finished());
  EXPECT_EQ(screen.rowText(1).substr(0, 6), "row 2 ");
  EXPECT_EQ(screen.rowText(23).substr(0, 6), "row 24");
  EXPECT_EQ(screen.rowText(24).substr(0, 13), "row 25   last");
  EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(screen.cell(25, column).shownBackground(), kAnsiCyan) << column;
  }
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(TerminalRendererTest, BottomRightCellAndClearDoNotScroll) {
  const TerminalRenderer renderer(true, 25, 80);
  const TmuxScreen drawn =
      TmuxScreen::show(labelledRows() + renderer.render({put(25, 78, "xyz", 0x0F), cursor(25, 1)}));
  ASSERT_TRUE(drawn.finished());
  EXPECT_EQ(drawn.rowText(1).substr(0, 6), "row 1 ");
  EXPECT_EQ(drawn.rowText(25).substr(0, 6), "row 25");
  EXPECT_EQ(drawn.rowText(25).substr(77), "xyz");

  const TmuxScreen cleared = TmuxScreen::show(
      labelledRows() +
      renderer.render({{Kind::kClear, 1, 1, "", 0x17}, put(1, 1, "top", 0x17), cursor(1, 4)}));
  ASSERT_TRUE(cleared.finished());
  EXPECT_EQ(cleared.rowText(1).substr(0, 4), "top ");
  for (int row = 1; row <= 25; ++row) {
    for (int column = (row == 1 ? 4 : 1); column <= 80; ++column) {
      ASSERT_EQ(cleared.cell(row, column).glyph, " ") << row << "," << column;
      ASSERT_EQ(cleared.cell(row, column).shownBackground(), kAnsiBlue) << row << "," << column;
    }
  }
}

TEST_F(TerminalRendererTest, TakeOverHidesTheCursorAndReleaseShowsItInPlainColours) {
  const TerminalRenderer renderer(true, 25, 80);
  const std::string drawn = renderer.takeOver() + renderer.render({cursor(5, 6)});
  const TmuxScreen hidden = TmuxScreen::show(drawn);
  ASSERT_TRUE(hidden.finished());
  EXPECT_FALSE(hidden.cursorVisible());

  const TmuxScreen released =
      TmuxScreen::show(drawn + "\x1b[1;31;44m" + renderer.release(20, 1) + "after");
  ASSERT_TRUE(released.finished());
  EXPECT_TRUE(released.cursorVisible());
  EXPECT_EQ(released.cursorRow(), 20);
  EXPECT_EQ(released.cursorColumn(), 6);
  EXPECT_EQ(released.rowText(20).substr(0, 5), "after");
  EXPECT_EQ(released.cell(20, 1).foreground, -1);
  EXPECT_EQ(released.cell(20, 1).background, -1);
  EXPECT_FALSE(released.cell(20, 1).bold);
}

}  // namespace
}  // namespace droptune
