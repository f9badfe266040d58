/*
 * Applies LineAdjustments to a table in memory and checks both the resulting lines and the reports
 * applyTo returns. ConversionOptions takes the caps and settings as text and answers "" when it
 * accepts one; FieldSources supplies the written lines, directory and environment that references
 * read. Settings run before caps, and the reports come in the order of the work. A report gives
 * either a reason, with the text before and after, or a warning about a line left alone.
 */
#include "conversion/LineAdjustments.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/DropFileTable.h"
#include "support/DropFileText.h"
#include "support/FixedEnvironment.h"

namespace droptune {
namespace {

using namespace droptune::testing;

// A table holding "L1".."L52" after the rules, with some lines given.
DropFileTable tableWith(const std::vector<std::pair<int, Line>>& lines) {
  DropFileTable table;
  // Each line gets a text of its own, so a change that lands on the wrong line shows. The given
  // lines must come second to replace these.
  for (int k = 1; k <= DropFileTable::kLastLine; ++k) table.setLine(k, "L" + std::to_string(k));
  for (const auto& [k, text] : lines) table.setLine(k, text);
  return table;
}

ConversionOptions capped(const std::vector<std::string>& caps, const std::string& time = "") {
  ConversionOptions options;
  // EXPECT and not ASSERT: a fatal assertion needs a function that returns void, and this one
  // returns the options.
  for (const std::string& cap : caps) EXPECT_EQ(options.addCap(cap), "");
  if (!time.empty()) {
    EXPECT_EQ(options.addCapTime(time), "");
  }
  return options;
}

TEST(LineAdjustmentsTest, CapsLowerOnlyPlainWholeNumbersAboveThem) {
  // Reason and warning both empty means no report at all. Numbers compare by value: "000999" is
  // above 546 and is replaced, while "000546" is equal and keeps its zeros. The 23 nines must
  // count as large and not overflow. A sign, a space or an empty line makes the text no plain
  // whole number, which brings the warning.
  const struct {
    Line before;
    Line after;
    std::string reason;
    std::string warning;
  } cases[] = {
      {"32767", "546", "cap 546", ""},
      {"547", "546", "cap 546", ""},
      {"546", "546", "", ""},
      {"12", "12", "", ""},
      {"0", "0", "", ""},
      {"000999", "546", "cap 546", ""},
      {"000546", "000546", "", ""},
      {"99999999999999999999999", "546", "cap 546", ""},
      {"-1", "-1", "", "--cap 19=546: line 19 is not a plain whole number; left as it was"},
      {" 600", " 600", "", "--cap 19=546: line 19 is not a plain whole number; left as it was"},
      {"600 ", "600 ", "", "--cap 19=546: line 19 is not a plain whole number; left as it was"},
      {"", "", "", "--cap 19=546: line 19 is not a plain whole number; left as it was"},
      {"UNLIMITED", "UNLIMITED", "",
       "--cap 19=546: line 19 is not a plain whole number; left as it was"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    DropFileTable table = tableWith({{19, c.before}});
    const auto done = LineAdjustments(capped({"19=546"}), {}).applyTo(table);
    EXPECT_EQ(table.line(19), c.after);
    EXPECT_EQ(table.line(18), "L18");
    if (c.reason.empty() && c.warning.empty()) {
      EXPECT_TRUE(done.empty());
      continue;
    }
    ASSERT_EQ(done.size(), 1U);
    EXPECT_EQ(done[0].line, 19);
    EXPECT_EQ(done[0].before, c.before);
    EXPECT_EQ(done[0].after, c.after);
    EXPECT_EQ(done[0].reason, c.reason);
    EXPECT_EQ(done[0].warning, c.warning);
  }
}

TEST(LineAdjustmentsTest, CapTimeHoldsMinutesAndSecondsAndNeverPassesSixteenBits) {
  DropFileTable table = tableWith({{18, "1966020"}, {19, "32767"}});
  const auto done = LineAdjustments(capped({}, "546"), {}).applyTo(table);
  EXPECT_EQ(table.line(19), "546");
  EXPECT_EQ(table.line(18), "32760");
  ASSERT_EQ(done.size(), 2U);
  EXPECT_EQ(done[1].reason, "cap 32760");

  table = tableWith({{18, "40000"}, {19, "600"}});
  LineAdjustments(capped({}, "1000"), {}).applyTo(table);
  EXPECT_EQ(table.line(19), "600");
  EXPECT_EQ(table.line(18), "32767");
}

TEST(LineAdjustmentsTest, TwoCapsOnALineLeaveTheLowerAndReportEach) {
  DropFileTable table = tableWith({{18, "60"}, {19, "9000"}});
  const auto done = LineAdjustments(capped({"19=1000"}, "546"), {}).applyTo(table);
  EXPECT_EQ(table.line(19), "546");
  ASSERT_EQ(done.size(), 2U);
  EXPECT_EQ(done[0].after, "1000");
  EXPECT_EQ(done[1].before, "1000");
  EXPECT_EQ(done[1].after, "546");
}

struct SettingCase {
  Line text;
  Line after;  // "" when the line is left as it was
  std::string why;
};

TEST(LineAdjustmentsTest, SettingsExpandReferencesOrLeaveTheLineWithAWarning) {
  std::vector<Line> written = numberedLines(31);
  written[9] = "Pat Caller";
  written[20] = "";  // line 21 empty
  const FixedEnvironment environment({{"SBBSNODE", "/sbbs/node3/"}, {"EMPTY", ""}});
  // Holds a pointer to the environment, which must therefore live as long as the sources are used.
  const FieldSources sources{written, "/bbs/node3/", &environment};
  // A brace that is never closed is ordinary text, but a closed pair must be a known reference.
  // Missing and empty values fail with different words, as do a line number out of range and a
  // line that was not written.
  const SettingCase cases[] = {
      {"Pat", "Pat", ""},
      {"{line:10}", "Pat Caller", ""},
      {"{line:10} the {line:4}th", "Pat Caller the L4th", ""},
      {"{dir}doors/", "/bbs/node3/doors/", ""},
      {"{env:SBBSNODE}", "/sbbs/node3/", ""},
      {"mixed Case stays", "mixed Case stays", ""},
      {"a { lone brace", "a { lone brace", ""},
      {"{line:36}", "", "{line:36}: the BBS wrote no line 36"},
      {"{line:21}", "", "{line:21} is empty"},
      {"{line:53}", "", "{line:53} names no line 1 to 52"},
      {"{line:0}", "", "{line:0} names no line 1 to 52"},
      {"{line:x}", "", "{line:x} names no line 1 to 52"},
      {"{env:NODE}", "", "{env:NODE}: NODE is not set"},
      {"{env:EMPTY}", "", "{env:EMPTY} is empty"},
      {"{env:}", "", "{env:} is no reference ({line:N}, {dir} or {env:NAME})"},
      {"{alias}", "", "{alias} is no reference ({line:N}, {dir} or {env:NAME})"},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.text);
    ConversionOptions options;
    ASSERT_EQ(options.addSetting("36=" + c.text), "");
    // Text that is neither the expected result nor "", so a failed reference that blanked the line
    // would be noticed.
    DropFileTable table = tableWith({{36, "RULED"}});
    const auto done = LineAdjustments(options, sources).applyTo(table);
    ASSERT_EQ(done.size(), 1U);
    EXPECT_EQ(done[0].line, 36);
    EXPECT_EQ(done[0].before, "RULED");
    if (c.why.empty()) {
      EXPECT_EQ(table.line(36), c.after);
      EXPECT_EQ(done[0].after, c.after);
      EXPECT_EQ(done[0].reason, "--set 36=" + c.text);
      EXPECT_TRUE(done[0].changed());
    } else {
      EXPECT_EQ(table.line(36), "RULED");
      EXPECT_EQ(done[0].warning, "--set 36=" + c.text + ": " + c.why + "; line 36 left as it was");
      EXPECT_FALSE(done[0].changed());
    }
  }
}

TEST(LineAdjustmentsTest, AnEnvironmentValueThatWouldSplitTheLineIsRefused) {
  // CR LF inside a value would make two lines of one and shift all that follow; 0x1A would end the
  // file early for a reader that stops there.
  const FixedEnvironment environment({{"TWO", "a\r\nb"}, {"EOF", "a\x1A"}});
  const FieldSources sources{{}, "", &environment};
  for (const std::string name : {"TWO", "EOF"}) {
    ConversionOptions options;
    ASSERT_EQ(options.addSetting("36={env:" + name + "}"), "");
    DropFileTable table = tableWith({});
    const auto done = LineAdjustments(options, sources).applyTo(table);
    EXPECT_EQ(table.line(36), "L36");
    ASSERT_EQ(done.size(), 1U);
    EXPECT_NE(done[0].warning.find("holds a line end or Ctrl-Z"), std::string::npos);
  }
}

TEST(LineAdjustmentsTest, SettingsComeBeforeCapsAndSeeWhatTheBbsWrote) {
  ConversionOptions options = capped({"19=100"});
  // The two settings cross over. Both read the written lines and not the table, so neither sees
  // what the other has just stored.
  ASSERT_EQ(options.addSetting("19={line:20}"), "");
  ASSERT_EQ(options.addSetting("20={line:19}"), "");
  std::vector<Line> written = numberedLines(52);
  written[18] = "5000";
  written[19] = "GR";
  const FieldSources sources{written, "", nullptr};
  DropFileTable table = tableWith({{19, "5000"}, {20, "NG"}});
  const auto done = LineAdjustments(options, sources).applyTo(table);
  // 19 took line 20 as written ("GR"), which no cap can lower; 20 took the
  // 5000 the BBS wrote on 19, which the cap on 19 does not touch.
  EXPECT_EQ(table.line(19), "GR");
  EXPECT_EQ(table.line(20), "5000");
  // Two settings, then the cap, whose warning comes last because it met "GR".
  ASSERT_EQ(done.size(), 3U);
  EXPECT_EQ(done[2].warning, "--cap 19=100: line 19 is not a plain whole number; left as it was");
}

TEST(LineAdjustmentsTest, ASettingThatChangesNothingReportsNothing) {
  ConversionOptions options;
  ASSERT_EQ(options.addSetting("36=L36"), "");
  DropFileTable table = tableWith({});
  EXPECT_TRUE(LineAdjustments(options, {}).applyTo(table).empty());
}

}  // namespace
}  // namespace droptune
