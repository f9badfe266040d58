#include "base/PlainText.h"

#include <gtest/gtest.h>

#include <string>

namespace droptune {
namespace {

TEST(PlainTextTest, ControlsAndBytesThatAreNoUtf8ShowAsQuestionMarks) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      // clang-format off
      {"x\x1b[2J\ny\r\t", "x?[2J?y??"},                  // C0
      {"\x9b" "2J\x7f\x9d\x9c", "?2J???"},                // C1 as bytes, DEL
      {"\xc2\x9b" "2J\xc2\x80\xc2\x9f", "?2J??"},         // C1 in UTF-8: one "?" each
      {"\xc2\xa0\xdf\xbf caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80",
       "\xc2\xa0\xdf\xbf caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80"},  // valid text stays
      {"\xc0\xaf.\xe0\x80\xaf", "??.???"},                // overlong forms
      {"\xed\xa0\x80\xf4\x90\x80\x80", "???????"},        // a surrogate, past U+10FFFF
      {"a\xe2\x82", "a??"},                               // cut short at the end
      {"\x84\xff\x80", "???"},                            // CP437 and stray bytes
      {"", ""},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(plainText(c.text), c.shown);
  }
}

}  // namespace
}  // namespace droptune
