/*
 * Checks the conversion between CP437 bytes and wide text in both directions, and the separate
 * form for display. A round trip covers all 256 byte values, and a table covers characters that
 * have no CP437 byte.
 */
#include "platform/windows/WideText.h"

#include <gtest/gtest.h>

#include <string>

namespace droptune::windows {
namespace {

TEST(WideTextTest, EveryByteGoesThereAndBack) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::wstring wide = WideText::fromCp437(all);
  ASSERT_EQ(wide.size(), all.size());
  EXPECT_EQ(wide[0x41], L'A');
  EXPECT_EQ(wide[0x09], L'\t') << "a name keeps its control bytes as such";
  EXPECT_EQ(wide[0x81], L'\u00FC');
  EXPECT_EQ(wide[0xDB], L'\u2588');
  std::string back;
  EXPECT_TRUE(WideText::toCp437(wide, back));
  EXPECT_EQ(back, all);
}

TEST(WideTextTest, CharactersWithoutACp437FormAreReported) {
  struct Case {
    std::wstring wide;
    std::string bytes;
  } cases[] = {
      {L"caf\u00E9", "caf\x82"},
      {L"\u20AC.SYS", "?.SYS"},  // euro sign
      {L"a\u263Ab", "a?b"},      // the picture of 0x01 is no name byte
      {L"x\xD800y", "x?y"},      // half a surrogate pair
  };
  for (const Case& c : cases) {
    std::string bytes;
    const bool every = WideText::toCp437(c.wide, bytes);
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(bytes, c.bytes);
    // The flag must be false exactly where a '?' was put in, which works as a test because no
    // input here holds a real question mark.
    EXPECT_EQ(every, c.bytes.find('?') == std::string::npos);
  }
}

TEST(WideTextTest, GlyphsShowControlBytesAsTheirPictures) {
  // The length 7 is given because the text starts with a zero byte, where a plain C string would
  // end.
  EXPECT_EQ(WideText::glyphs(std::string("\x00\x01\x0D\x7F\xB1 A", 7)),
            L" \u263A\u266A\u2302\u2592 A");
}

}  // namespace
}  // namespace droptune::windows
