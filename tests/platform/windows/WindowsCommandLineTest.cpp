/*
 * Checks how commandTailOf cuts the program name off a raw command line and returns the rest as
 * CP437 text, with a flag that tells whether that text could hold every character. A table covers
 * quotes, blanks and verbatim prefixes; a second test covers letters outside ASCII.
 */
#include "platform/windows/WindowsCommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace droptune::windows {
namespace {

TEST(WindowsCommandLineTest, TailIsTheTextAfterTheProgramNameAsWritten) {
  // Blanks before the tail go, but those at its end stay: "node 1\door.sys  " keeps its two last
  // spaces. A quoted program name ends at its closing quote even with no blank after it, and an
  // unclosed one takes the whole line.
  struct Case {
    std::wstring line;
    std::string tail;
  } cases[] = {
      {L"droptune.exe", ""},
      {L"droptune.exe   ", ""},
      {L"droptune DOOR.SYS", "DOOR.SYS"},
      {L"droptune    node 1\\door.sys  ", "node 1\\door.sys  "},
      {L"droptune\tDOOR.SYS", "DOOR.SYS"},
      {L"\"C:\\BBS Tools\\droptune.exe\" C:\\BBS\\NODE1\\", "C:\\BBS\\NODE1\\"},
      {L"\"droptune\"DOOR.SYS", "DOOR.SYS"},
      {L"droptune \"C:\\BBS\\DOOR.SYS\"", "\"C:\\BBS\\DOOR.SYS\""},
      {L"droptune a\\\"b c", "a\\\"b c"},
      {L"droptune a\tb", "a\tb"},
      {L"\"unclosed name", ""},
      // The verbatim prefixes are no part of the name.
      {L"droptune \\\\?\\C:\\BBS\\DOOR.SYS", "C:\\BBS\\DOOR.SYS"},
      {L"droptune \\\\?\\UNC\\server\\bbs\\DOOR.SYS", "\\\\server\\bbs\\DOOR.SYS"},
      {L"droptune \\\\?\\unc\\server\\DOOR.SYS", "unc\\server\\DOOR.SYS"},
      {L"droptune C:\\\\?\\DOOR.SYS", "C:\\\\?\\DOOR.SYS"},
      {L"droptune \\\\.\\C:\\DOOR.SYS", "\\\\.\\C:\\DOOR.SYS"},
      {L"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const CommandTail tail = commandTailOf(c.line);
    EXPECT_EQ(tail.text, c.tail);
    EXPECT_TRUE(tail.representable);
  }
}

TEST(WindowsCommandLineTest, TailIsInCp437AndFlagsWhatItCannotHold) {
  const CommandTail accented = commandTailOf(L"droptune Z\u00DCRICH\\DOOR.SYS");
  EXPECT_EQ(accented.text, "Z\x9ARICH\\DOOR.SYS");
  EXPECT_TRUE(accented.representable);
  const CommandTail greek = commandTailOf(L"droptune \u03BB\\DOOR.SYS");
  EXPECT_FALSE(greek.representable);
}

}  // namespace
}  // namespace droptune::windows
