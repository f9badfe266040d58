/*
 * Checks that LineSet parses lists and ranges of line numbers from 1 to 52 and writes them back in
 * order without duplicates.
 */
#include "conversion/LineSet.h"

#include <gtest/gtest.h>

#include <string>

namespace droptune {
namespace {

TEST(LineSetTest, ReadsCommaListsAndRanges) {
  struct Case {
    const char* text;
    std::string shown;  // "" with an error
  } cases[] = {
      {"23", "23"},
      {"23,33,34,36", "23,33,34,36"},
      {"36,23,23", "23,36"},
      {"33-36,23", "23,33-36"},
      {"1-52", "1-52"},
      {"5-5", "5"},
      {"", ""},
      {"0", ""},
      {"53", ""},
      {"23,", ""},
      {",23", ""},
      {"36-33", ""},
      {"23 ,33", ""},
      {"+5", ""},
      {"x", ""},
      {"1-2-3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LineSet set;
    const std::string error = set.parse(c.text);
    EXPECT_EQ(error.empty(), !std::string(c.shown).empty()) << error;
    EXPECT_EQ(set.text(), c.shown);
  }
}

TEST(LineSetTest, ContainsOnlyLinesOfTheDropFile) {
  LineSet set;
  // Numbers outside 1 to 52 are dropped without an error, so only 52 remains.
  set.add(0);
  set.add(53);
  set.add(52);
  EXPECT_FALSE(set.contains(0));
  EXPECT_FALSE(set.contains(53));
  EXPECT_FALSE(set.contains(-1));
  EXPECT_TRUE(set.contains(52));
  EXPECT_EQ(set.text(), "52");
}

}  // namespace
}  // namespace droptune
