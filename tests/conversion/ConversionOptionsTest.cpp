/*
 * Passes option values, as typed on the command line, to ConversionOptions and checks both results
 * of each call: the usage error returned, which is empty on success, and what the object holds
 * afterwards. A refused value must leave the object as it was. Each value gets a new object, so no
 * case sees the settings of another.
 */
#include "conversion/ConversionOptions.h"

#include <gtest/gtest.h>

#include <string>

namespace droptune {
namespace {

// Which option, its value, and the caps it gives (line, most) or the start
// of its usage error.
struct CapCase {
  // Selects addCapTime() instead of addCap().
  bool time;
  std::string value;
  std::vector<std::pair<int, int>> caps;
  std::string error;
};

TEST(ConversionOptionsTest, CapsTakeALineAndAValueThatFitsSixteenBits) {
  const CapCase cases[] = {
      {false, "19=546", {{19, 546}}, ""},
      {false, "1=0", {{1, 0}}, ""},
      {false, "52=32767", {{52, 32767}}, ""},
      {false, "19=32768", {}, "--cap 19=32768: the cap must be a whole number 0 to 32767"},
      {false, "19=-1", {}, "--cap 19=-1: the cap must"},
      {false, "19=", {}, "--cap 19=: the cap must"},
      {false, "19=1e3", {}, "--cap 19=1e3: the cap must"},
      {false, "0=5", {}, "--cap 0=5: the line must be 1 to 52"},
      {false, "53=5", {}, "--cap 53=5: the line must be 1 to 52"},
      {false, "x=5", {}, "--cap x=5: the line must be 1 to 52"},
      {false, "546", {}, "--cap wants LINE=N, not '546'"},
      {true, "546", {{19, 546}, {18, 32760}}, ""},
      {true, "60", {{19, 60}, {18, 3600}}, ""},
      {true, "0", {{19, 0}, {18, 0}}, ""},
      // 547 minutes are more seconds than 16 bits hold: the seconds stop there.
      {true, "547", {{19, 547}, {18, 32767}}, ""},
      {true, "32767", {{19, 32767}, {18, 32767}}, ""},
      {true, "32768", {}, "--cap-time 32768: the minutes must be a whole number 0 to 32767"},
      {true, "9h", {}, "--cap-time 9h: the minutes must"},
  };
  for (const CapCase& c : cases) {
    SCOPED_TRACE((c.time ? "--cap-time " : "--cap ") + c.value);
    ConversionOptions options;
    const std::string error = c.time ? options.addCapTime(c.value) : options.addCap(c.value);
    // Only the start of the message is compared. An empty expected text would match any message,
    // so the next check is needed to catch an unexpected error.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    EXPECT_EQ(error.empty(), c.error.empty()) << error;
    std::vector<std::pair<int, int>> caps;
    for (const LineCap& cap : options.caps) caps.emplace_back(cap.line, cap.most);
    EXPECT_EQ(caps, c.caps);
  }
}

TEST(ConversionOptionsTest, SettingsKeepTheirTextAsTyped) {
  // The value is split at its first '=', so later ones belong to the text, and an empty text is
  // valid. In the failing cases the line and text columns are not used.
  const struct {
    std::string value;
    int line;
    std::string text;
    std::string error;
  } cases[] = {
      {"36=Bob the Sysop", 36, "Bob the Sysop", ""},
      {"33={dir}", 33, "{dir}", ""},
      {"36=", 36, "", ""},
      {"36=a=b", 36, "a=b", ""},
      {"36=two\nlines", 0, "", "--set 36: the text holds a line end or Ctrl-Z"},
      {"36=end\x1A", 0, "", "--set 36: the text holds a line end or Ctrl-Z"},
      {"99=x", 0, "", "--set 99=x: the line must be 1 to 52"},
      {"alias", 0, "", "--set wants LINE=TEXT, not 'alias'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ConversionOptions options;
    EXPECT_EQ(options.addSetting(c.value), c.error);
    if (c.error.empty()) {
      ASSERT_EQ(options.settings.size(), 1U);
      EXPECT_EQ(options.settings[0].line, c.line);
      EXPECT_EQ(options.settings[0].text, c.text);
    } else {
      EXPECT_TRUE(options.settings.empty());
    }
  }
}

TEST(ConversionOptionsTest, LineEndsChooseTheFormatWritten) {
  // The format written for a file that was read as DOS and for one read as Unix.
  const struct {
    std::string value;
    TextFormat fromDos, fromUnix;
  } cases[] = {
      {"keep", TextFormat::kDos, TextFormat::kUnix},
      {"dos", TextFormat::kDos, TextFormat::kDos},
      {"unix", TextFormat::kUnix, TextFormat::kUnix},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ConversionOptions options;
    EXPECT_EQ(options.setLineEnds(c.value), "");
    EXPECT_EQ(options.formatFor(TextFormat::kDos), c.fromDos);
    EXPECT_EQ(options.formatFor(TextFormat::kUnix), c.fromUnix);
  }
  ConversionOptions options;
  EXPECT_EQ(options.setLineEnds("crlf"), "--line-ends wants dos, unix or keep, not 'crlf'");
  // The refused value changes nothing: a Unix file is still written as Unix, as with "keep".
  EXPECT_EQ(options.formatFor(TextFormat::kUnix), TextFormat::kUnix);
}

TEST(ConversionOptionsTest, NameIsAFileNameWithoutADirectory) {
  // Upper and lower case stay as typed.
  for (const std::string good : {"door.sys", "DOOR.SYS", "Door.Sys", ".door"}) {
    ConversionOptions options;
    EXPECT_EQ(options.setName(good), "") << good;
    EXPECT_EQ(options.name, good);
  }
  // Backslashes and drive prefixes are refused as well as slashes, and so are the two directory
  // names.
  for (const std::string bad : {"", ".", "..", "../door.sys", "/tmp/door.sys", "C:DOOR.SYS",
                                "NODE1\\DOOR.SYS", "door\n.sys"}) {
    ConversionOptions options;
    EXPECT_NE(options.setName(bad), "") << bad;
    EXPECT_EQ(options.name, "");
  }
}

}  // namespace
}  // namespace droptune
