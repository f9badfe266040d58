/*
 * Feeds word lists to parseArguments and compares the options, operands, words after the separator
 * and error text it returns. One known option takes a value and the other does not, so both kinds
 * of misuse can be shown.
 */
#include "companion/ArgumentParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace droptune {
namespace {

using Words = std::vector<std::string>;

TEST(ArgumentParserTest, OptionsOperandsAndWhatFollowsTheSeparator) {
  const std::vector<KnownOption> known = {{"rules", true}, {"keep-going", false}};
  struct Case {
    Words arguments;
    std::string rules;  // the value of --rules
    bool keepGoing;
    Words operands;
    Words after;  // after "--"
    std::string error;
  };
  // A repeated option keeps its last value, and the first = alone splits name from value, so
  // --rules=a=b yields a=b. A lone - is an operand. The first -- ends the options and a later one
  // passes through as a word. --rule is not accepted as short for --rules.
  const std::vector<Case> cases = {
      {{"--rules", "R", "D"}, "R", false, {"D"}, {}, ""},
      {{"--rules=R", "D", "--keep-going"}, "R", true, {"D"}, {}, ""},
      {{"--rules=A", "--rules=B"}, "B", false, {}, {}, ""},
      {{"-", "D", "--", "--rules", "x", "--"}, "", false, {"-", "D"}, {"--rules", "x", "--"}, ""},
      {{"--rules=a=b"}, "a=b", false, {}, {}, ""},
      {{"--rules"}, "", false, {}, {}, "option '--rules' needs a value"},
      {{"--rules="}, "", false, {}, {}, "option '--rules' needs a value"},
      {{"--keep-going=1"}, "", false, {}, {}, "option '--keep-going' takes no value"},
      {{"--rule", "R"}, "", false, {}, {}, "unknown option '--rule'"},
      {{"-r"}, "", false, {}, {}, "unknown option '-r'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ParsedArguments parsed = parseArguments(c.arguments, known);
    EXPECT_EQ(parsed.error, c.error);
    // After an error the other results are not compared, so the empty columns in those rows claim
    // nothing.
    if (!c.error.empty()) continue;
    EXPECT_EQ(parsed.value("rules"), c.rules);
    EXPECT_EQ(parsed.has("keep-going"), c.keepGoing);
    EXPECT_EQ(parsed.operands, c.operands);
    EXPECT_EQ(parsed.afterSeparator, c.after);
  }
}

}  // namespace
}  // namespace droptune
