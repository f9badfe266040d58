// droptune-door.exe and droptune-check.exe on real files, started by
// CreateProcessW with exact command lines, as a BBS on Windows starts them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/DropFileText.h"
#include "support/TempDirectory.h"
#include "support/windows/WindowsProcess.h"

namespace droptune::testing {
namespace {

std::wstring quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

struct WindowsCompanionRunTest : ::testing::Test {
  TempDirectory node;
  const std::string drop = joinLines(gapLines());
  const std::wstring door = fullWindowsPath(DROPTUNE_DOOR_BINARY);
  const std::wstring check = fullWindowsPath(DROPTUNE_CHECK_BINARY);
  const std::wstring testDoor = fullWindowsPath(DROPTUNE_TEST_DOOR);

  void SetUp() override {
    node.write("DOOR.SYS", drop);
    node.write("DOORSYS.CFG", "");
    const std::wstring line = wide("LINE.TXT");
    ::SetEnvironmentVariableW(L"DROPTUNE_TEST_DOOR_LINE", line.c_str());
  }
  void TearDown() override { ::SetEnvironmentVariableW(L"DROPTUNE_TEST_DOOR_LINE", nullptr); }
  std::wstring wide(const std::string& name) const {
    const std::string path = node.file(name);
    return std::wstring(path.begin(), path.end());
  }
  ChildResult runDoor(const std::wstring& tail) const {
    return launch({quoted(door) + tail, node.path(), false, -1, door});
  }
};

// The door's status is droptune-door's; its command line is the rest of
// droptune-door's exactly as typed, quotes, blanks and all.
TEST_F(WindowsCompanionRunTest, TheDoorGetsItsLineAsTypedAndGivesItsStatus) {
  const std::wstring doorLine = quoted(testDoor) + L"  7 \"a  b\" c\\\"d  \u00e9\u03bb";
  const ChildResult result = runDoor(L" DOOR.SYS -- " + doorLine);
  EXPECT_EQ(result.exitStatus, 7) << result.err;
  EXPECT_EQ(node.read("DOOR.SYS"), rewrittenWithoutRules(gapLines()));
  const std::string seen = node.read("LINE.TXT");
  EXPECT_NE(seen.find("  7 \"a  b\" c\\\"d  \xc3\xa9\xce\xbb"), std::string::npos) << seen;
  EXPECT_EQ(seen.rfind("\"", 0), 0u) << seen;
  EXPECT_NE(result.err.find("DOOR.SYS converted (status 0), rules "), std::string::npos)
      << result.err;
}

// With --give-back the door sees droptune's file and, once it has ended,
// the BBS gets its own text back where the door changed nothing.
TEST_F(WindowsCompanionRunTest, GiveBackWaitsForTheDoorThenRestoresTheBbsText) {
  const ChildResult result = runDoor(L" --give-back DOOR.SYS -- " + quoted(testDoor) + L" 9");
  EXPECT_EQ(result.exitStatus, 9) << result.err;
  EXPECT_TRUE(node.exists("LINE.TXT"));
  EXPECT_EQ(node.read("DOOR.SYS"), drop) << result.err;
}

TEST_F(WindowsCompanionRunTest, NoDoorWhenTheDropFileCannotBeRewritten) {
  struct Case {
    std::wstring tail;
    int status;
    std::string log;
  } cases[] = {
      {L" MISSING.SYS -- " + quoted(testDoor) + L" 0", 53, "not converted (status 53"},
      {L" DOOR.SYS -- NO-SUCH-DOOR", 127, "door not started: NO-SUCH-DOOR: not found"},
      {L" DOOR.SYS", 2, "no '--'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tail.begin(), c.tail.end()));
    ::DeleteFileW(wide("LINE.TXT").c_str());
    const ChildResult result = runDoor(c.tail);
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    EXPECT_NE(result.err.find(c.log), std::string::npos) << result.err;
    EXPECT_FALSE(node.exists("LINE.TXT")) << "the door ran";
  }
}

// A batch file runs through the command interpreter, with its arguments as
// typed; the node directory stands for its DOOR.SYS.
TEST_F(WindowsCompanionRunTest, ABatchFileDoorRunsWithItsArguments) {
  node.write("DOOR.BAT", "@echo off\r\nexit /b %1\r\n");
  const ChildResult result = runDoor(L" " + quoted(wide("")) + L" -- DOOR.BAT 5");
  EXPECT_EQ(result.exitStatus, 5) << result.err;
  EXPECT_EQ(node.read("DOOR.SYS"), rewrittenWithoutRules(gapLines()));
}

// DROPDOOR.BAT as the zip holds it, beside droptune.exe in a folder with a
// blank in its name, on a drop file in another such folder.
TEST_F(WindowsCompanionRunTest, TheBatchFileRewritesThenStartsTheDoorAcrossBlanks) {
  ASSERT_TRUE(::CreateDirectoryW(wide("BBS TOOLS").c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(wide("NODE 1").c_str(), nullptr));
  ASSERT_TRUE(
      ::CopyFileW(droptuneBinaryPath().c_str(), wide("BBS TOOLS/droptune.exe").c_str(), FALSE));
  ASSERT_TRUE(::CopyFileW(fullWindowsPath(DROPTUNE_DROPDOOR_BAT).c_str(),
                          wide("BBS TOOLS/DROPDOOR.BAT").c_str(), FALSE));
  node.write("BBS TOOLS/DOORSYS.CFG", "");
  node.write("NODE 1/DOOR.SYS", drop);
  wchar_t system[MAX_PATH + 1];
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring cmd = std::wstring(system, length) + L"\\cmd.exe";
  const std::wstring batch = fullWindowsPath(node.file("BBS TOOLS/DROPDOOR.BAT"));
  const std::wstring dropFile = fullWindowsPath(node.file("NODE 1/DOOR.SYS"));
  struct Case {
    std::wstring dropFile;
    int status;
    bool doorRan;
  } cases[] = {{dropFile, 7, true}, {fullWindowsPath(node.file("NODE 1/MISSING.SYS")), 53, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dropFile.begin(), c.dropFile.end()));
    ::DeleteFileW(wide("LINE.TXT").c_str());
    const std::wstring line = quoted(cmd) + L" /d /s /c \"" + quoted(batch) + L" " +
                              quoted(c.dropFile) + L" " + quoted(testDoor) + L" 7\"";
    const ChildResult result = launch({line, node.path(), false, -1, cmd});
    EXPECT_EQ(result.exitStatus, c.status) << result.err << result.out;
    EXPECT_EQ(node.exists("LINE.TXT"), c.doorRan) << result.err;
    if (c.doorRan) {
      EXPECT_NE(node.read("LINE.TXT").find(" 7"), std::string::npos) << node.read("LINE.TXT");
    }
    EXPECT_EQ(result.out, "") << "the banner goes to NUL";
  }
  EXPECT_EQ(node.read("NODE 1/DOOR.SYS"), rewrittenWithoutRules(gapLines()));
}

TEST_F(WindowsCompanionRunTest, CheckWritesNothingAndGivesDroptunesStatus) {
  ChildResult result = launch({quoted(check) + L" DOOR.SYS", node.path(), false, -1, check});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find("changes"), std::string::npos) << result.out;
  EXPECT_EQ(node.read("DOOR.SYS"), drop);
  EXPECT_EQ(node.names(), (std::vector<std::string>{"DOOR.SYS", "DOORSYS.CFG"}));
  result = launch({quoted(check) + L" MISSING.SYS", node.path(), false, -1, check});
  EXPECT_EQ(result.exitStatus, 53) << result.err;
}

// A value from the BBS's environment, and the drop file's folder with
// Windows' separator.
TEST_F(WindowsCompanionRunTest, FieldsTakeTheEnvironmentAndTheFolder) {
  ::SetEnvironmentVariableW(L"DROPTUNE_TEST_ALIAS", L"Zed");
  const ChildResult result =
      launch({quoted(check) + L" --set 36={env:DROPTUNE_TEST_ALIAS} --set 37={dir} DOOR.SYS",
              node.path(), false, -1, check});
  ::SetEnvironmentVariableW(L"DROPTUNE_TEST_ALIAS", nullptr);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find("-> \"Zed\""), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\\\\\" (--set 37={dir})"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace droptune::testing
