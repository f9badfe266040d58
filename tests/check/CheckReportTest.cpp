/*
 * Checks how report entries become text: which bytes are escaped, and how the layout looks with
 * and without colour.
 */
#include "check/CheckReport.h"

#include <gtest/gtest.h>

namespace droptune {
namespace {

TEST(CheckReportTest, QuotedShowsEveryByteThatWouldNotPrintAsItself) {
  EXPECT_EQ(CheckReport::quoted(""), "\"\"");
  EXPECT_EQ(CheckReport::quoted("a \"b\" \\c"), "\"a \\\"b\\\" \\\\c\"");
  // Tab, CR and LF get short escapes, the other bytes here \x and two capital hex digits. Printed
  // raw, an ESC could start a terminal control sequence.
  EXPECT_EQ(CheckReport::quoted(std::string("\t\r\n\x01\x1b\x7f\x80\x94\xff", 9)),
            "\"\\t\\r\\n\\x01\\x1B\\x7F\\x80\\x94\\xFF\"");
  EXPECT_EQ(CheckReport::visible("say \"x\"\x1b"), "say \"x\"\\x1B");
}

TEST(CheckReportTest, ColourOnlyWhenAsked) {
  CheckReport report;
  report.heading("drop file");
  report.text("anchor");
  report.warning("rule 1: slot 0");
  report.result("droptune would rewrite");
  EXPECT_EQ(report.render(false),
            "drop file\n  anchor\n  warning: rule 1: slot 0\n\ndroptune would rewrite\n");
  const std::string coloured = report.render(true);
  // The reset follows "warning:" directly, so the message itself stays uncoloured.
  EXPECT_NE(coloured.find("\x1b[33mwarning:\x1b[0m rule 1: slot 0\n"), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[1mdrop file\x1b[0m\n"), std::string::npos);
}

}  // namespace
}  // namespace droptune
