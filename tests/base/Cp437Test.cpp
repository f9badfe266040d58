#include "base/Cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>

namespace droptune {
namespace {

TEST(Cp437Test, UpperCasesAsciiAndSevenCp437Letters) {
  const Line lower = "az\x84\x94\x81\x82\xA4\x86\x87";
  EXPECT_EQ(toUpperCp437(lower), "AZ\x8E\x99\x9A\x90\xA5\x8F\x80");
}

TEST(Cp437Test, LeavesEveryOtherByteAlone) {
  for (int b = 0; b < 256; ++b) {
    const bool changes = (b >= 'a' && b <= 'z') || b == 0x84 || b == 0x94 || b == 0x81 ||
                         b == 0x82 || b == 0xA4 || b == 0x86 || b == 0x87;
    if (changes) continue;
    SCOPED_TRACE(b);
    const Line one(1, static_cast<char>(b));
    EXPECT_EQ(toUpperCp437(one), one);
  }
}

// Longer texts are upper-cased eight bytes at a time where they are plain
// ASCII: every byte, at every place of such a run, must come out as it does
// alone.
TEST(Cp437Test, LongTextsUpperCaseEachByteAsAlone) {
  const Line base = "The quick brown fox jumps over the lazy dog";
  for (int b = 0; b < 256; ++b) {
    for (std::size_t at = 0; at < 17; ++at) {
      Line text = base;
      text[at] = static_cast<char>(b);
      Line expected;
      for (char c : text) expected += toUpperCp437(Line(1, c));
      ASSERT_EQ(toUpperCp437(text), expected) << "byte " << b << " at " << at;
    }
  }
}

TEST(Cp437Test, UnicodeFormsOfGlyphsAndControlBytes) {
  struct Case {
    int byte;
    const char* utf8;
  } cases[] = {
      {0xB1, "\u2592"}, {0xB0, "\u2591"}, {0xB2, "\u2593"}, {0xDB, "\u2588"},
      {0xDD, "\u258C"}, {0xDE, "\u2590"}, {0xDF, "\u2580"}, {0x1B, "\u2190"},
      {0x0D, "\u266A"}, {0x7F, "\u2302"}, {'A', "A"},       {0x81, "\u00FC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(cp437ToUtf8(static_cast<std::uint8_t>(c.byte)), c.utf8);
  }
}

// The C library's own IBM437 mapping is the reference for the upper half.
TEST(Cp437Test, UpperHalfMatchesTheCLibrarysIbm437) {
  const iconv_t convert = iconv_open("UTF-8", "IBM437");
  ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1)) << "no IBM437 conversion here";
  for (int b = 0x80; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    char in = static_cast<char>(b);
    char out[8] = {};
    char* from = &in;
    char* to = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    ASSERT_NE(iconv(convert, &from, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1));
    EXPECT_EQ(cp437ToUtf8(static_cast<std::uint8_t>(b)), std::string(out, to));
  }
  iconv_close(convert);
}

// The C library maps the low bytes to controls; CP437 shows them as these.
TEST(Cp437Test, ControlBytesShowTheirPictures) {
  const std::string pictures = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  std::string shown;
  for (int b = 0x00; b < 0x20; ++b) shown += cp437ToUtf8(static_cast<std::uint8_t>(b));
  EXPECT_EQ(shown, pictures);
  EXPECT_EQ(cp437ToUtf8(0x7F), "⌂");
}

}  // namespace
}  // namespace droptune
