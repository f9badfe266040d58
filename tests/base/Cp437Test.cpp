#include "base/Cp437.h"

#include <gtest/gtest.h>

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

TEST(Cp437Test, UnicodeFormsOfGlyphsAndControlBytes) {
  struct Case {
    int byte;
    const char* utf8;
  } cases[] = {
      {0xB1, "\u2592"}, {0xB0, "\u2591"}, {0xB2, "\u2593"}, {0xDB, "\u2588"},
      {0xDD, "\u258C"}, {0xDE, "\u2590"}, {0xDF, "\u2580"}, {0x1B, "\u2190"},
      {0x0D, "\u266A"}, {0x7F, "\u2302"}, {'A', "A"},      {0x81, "\u00FC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(cp437ToUtf8(static_cast<std::uint8_t>(c.byte)), c.utf8);
  }
}

}  // namespace
}  // namespace droptune
