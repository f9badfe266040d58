#include "base/TextCase.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Utf8.h"

namespace droptune {
namespace {

// Each text is upper-cased in its own encoding: UTF-8 when it is well-formed
// UTF-8 and holds a byte of 0x80 or more, else CP437.
TEST(TextCaseTest, EachTextInItsOwnEncoding) {
  struct Case {
    const char* name;
    Line text;
    Line upper;
  } cases[] = {
      {"ascii", "Jager 12/31", "JAGER 12/31"},
      {"ascii beside a-z, eight at a time", "`az{@AZ[ `az{@AZ[ ~", "`AZ{@AZ[ `AZ{@AZ[ ~"},
      {"utf-8 after eight ascii bytes", "abcdefghij\xC3\xA4klm", "ABCDEFGHIJ\xC3\x84KLM"},
      {"cp437 after eight ascii bytes", "abcdefgh ijk\x84", "ABCDEFGH IJK\x8E"},
      {"utf-8 letters", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA9\xC3\xB1\xC3\xA5\xC3\xA7",
       "\xC3\x84\xC3\x96\xC3\x9C\xC3\x89\xC3\x91\xC3\x85\xC3\x87"},
      {"utf-8 name", "J\xC3\xA4ger", "J\xC3\x84GER"},
      {"utf-8, other letters stay", "\xC3\xA0\xC3\xBF \xE2\x82\xAC \xF0\x9F\x98\x80 z",
       "\xC3\xA0\xC3\xBF \xE2\x82\xAC \xF0\x9F\x98\x80 Z"},
      {"utf-8 capitals stay", "\xC3\x84\xC3\x87", "\xC3\x84\xC3\x87"},
      {"cp437 letters", "J\x84ger \x94\x81\x82\xA4\x86\x87", "J\x8EGER \x99\x9A\x90\xA5\x8F\x80"},
      {"cp437: a lone continuation byte", "\xA4x", "\xA5X"},
      {"cp437: cut-off sequence", "ab\xC3", "AB\xC3"},
      {"cp437: overlong form", "\xC0\xA4", "\xC0\xA5"},
      {"cp437: surrogate", "\xED\xA0\x80\xA4", "\xED\xA0\x80\xA5"},
      {"cp437: utf-8 beside a stray byte", "\xC3\xA4\x84", "\xC3\xA5\x8E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toUpperText(c.text), c.upper);
    Line inPlace = c.text;
    upperCaseText(inPlace);
    EXPECT_EQ(inPlace, c.upper);
  }
}

TEST(TextCaseTest, WellFormedUtf8) {
  const std::pair<Line, bool> cases[] = {
      {"", true},
      {"plain", true},
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\xEF\xBF\xBF", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xC1\xBF", false},          // overlong
      {"\xE0\x9F\xBF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},
      {"\xC3", false},
      {"\xC3\x41", false},
  };
  for (const auto& [text, wellFormed] : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    EXPECT_EQ(isWellFormedUtf8(text), wellFormed);
  }
}

}  // namespace
}  // namespace droptune
