// droptune.exe on real files, started by CreateProcessW with exact command
// lines, as a BBS on Windows starts it.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/windows/ReplacingMove.h"
#include "support/DropFileText.h"
#include "support/TempDirectory.h"
#include "support/windows/WindowsProcess.h"

namespace droptune::testing {
namespace {

using droptune::windows::ReplacingMove;

constexpr char kMissingHere[] = "Can't find DOOR.SYS in this Directory... Terminating..";

struct WindowsRunTest : ::testing::Test {
  TempDirectory node;
  const std::string drop = joinLines(gapLines());

  void SetUp() override {
    node.write("DOOR.SYS", drop);
    node.write("DOORSYS.CFG", "");
  }
  ChildResult run(const std::wstring& tail) const {
    return launch({droptuneCommandLine(tail), node.path()});
  }
  std::wstring wide(const std::string& name) const {
    const std::string path = node.file(name);
    return std::wstring(path.begin(), path.end());
  }
  void mark(const std::string& name, DWORD attributes) const {
    ASSERT_TRUE(::SetFileAttributesW(wide(name).c_str(), attributes));
  }
};

TEST_F(WindowsRunTest, RewritesTheDropFileAndWritesTheBannerBytesUnchanged) {
  const ChildResult result = run(L"");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(node.read("DOOR.SYS"), rewrittenWithoutRules(gapLines()));
  EXPECT_EQ(result.out,
            readFileBytes(std::string(DROPTUNE_SOURCE_DIR) + "/tests/console/StartupBanner.golden"))
      << "no CR added before LF, no byte translated";
  EXPECT_EQ(node.names(), (std::vector<std::string>{"DOOR.SYS", "DOORSYS.CFG"}));
}

TEST_F(WindowsRunTest, HiddenAndSystemDropFilesCountAsMissing) {
  for (const DWORD attribute : {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM}) {
    SCOPED_TRACE(attribute);
    mark("DOOR.SYS", attribute);
    const ChildResult result = run(L"");
    mark("DOOR.SYS", FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(result.exitStatus, 53);
    EXPECT_EQ(result.err.rfind(kMissingHere, 0), 0u) << result.err;
    EXPECT_EQ(node.read("DOOR.SYS"), drop);
  }
}

TEST_F(WindowsRunTest, ReadOnlyDropFileIsRefusedWith75AndKeptAsItWas) {
  mark("DOOR.SYS", FILE_ATTRIBUTE_READONLY);
  const ChildResult result = run(L" DOOR.SYS");
  mark("DOOR.SYS", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(result.exitStatus, 75);
  EXPECT_EQ(result.err.rfind("Error 75 at pgm-ctr: ", 0), 0u) << result.err;
  EXPECT_EQ(node.read("DOOR.SYS"), drop);
  EXPECT_EQ(node.names(), (std::vector<std::string>{"DOOR.SYS", "DOORSYS.CFG"}));
}

TEST_F(WindowsRunTest, EveryHardLinkOfTheDropFileSeesTheNewContent) {
  ASSERT_TRUE(::CreateHardLinkW(wide("LINKED.SYS").c_str(), wide("DOOR.SYS").c_str(), nullptr));
  const ChildResult result = run(L"");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(node.read("DOOR.SYS"), rewrittenWithoutRules(gapLines()));
  EXPECT_EQ(node.read("LINKED.SYS"), rewrittenWithoutRules(gapLines()));
}

// The tail is the path exactly as the caller wrote it: no quoting rules,
// leading blanks dropped, the host's wildcards in the existence check.
TEST_F(WindowsRunTest, CommandTailsAsTheCallerWroteThem) {
  ASSERT_TRUE(::CreateDirectoryW(wide("NODE 1").c_str(), nullptr));
  node.write("NODE 1/DOOR.SYS", drop);
  struct Case {
    std::wstring tail;
    int status;
    std::string report;     // the start of standard error
    std::string rewritten;  // the drop file rewritten, "" for none
  } cases[] = {
      {L"    door.sys", 0, "", "DOOR.SYS"},
      {L"\tDOOR.SYS", 0, "", "DOOR.SYS"},
      {L" NODE 1\\door.sys", 0, "", "NODE 1/DOOR.SYS"},
      // A directory passes the check and is refused by the open.
      {L" NODE 1\\", 75, "Error 75 at pgm-ctr: ", ""},
      {L" \"DOOR.SYS\"", 53, "Can't find DOOR.SYS in \"DOOR.SYS\"... Terminating..", ""},
      {L" NODIR\\DOOR.SYS", 53, "Can't find DOOR.SYS in NODIR\\DOOR.SYS... Terminating..", ""},
      {L" DOOR.*", 64, "Error 64 at pgm-ctr: ", ""},
      {L" DOOR.SY?", 64, "Error 64 at pgm-ctr: ", ""},
      // No CP437 form: refused before the check.
      {L" D\u03BBOR.SYS", 64, "Error 64 at pgm-ctr: 91", ""},
      // A CP437 letter is shown as itself, in UTF-8.
      {L" Z\u00DCRICH\\DOOR.SYS", 53, "Can't find DOOR.SYS in Z\xC3\x9CRICH\\DOOR.SYS...", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tail.begin(), c.tail.end()));
    node.write("DOOR.SYS", drop);
    node.write("NODE 1/DOOR.SYS", drop);
    const ChildResult result = run(c.tail);
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    EXPECT_EQ(result.err.rfind(c.report, 0), 0u) << result.err;
    if (c.status == 64 && c.report.ends_with(": 91")) {
      EXPECT_NE(result.err.find("a character outside code page 437"), std::string::npos)
          << result.err;
    }
    for (const std::string name : {"DOOR.SYS", "NODE 1/DOOR.SYS"}) {
      EXPECT_EQ(node.read(name), name == c.rewritten ? rewrittenWithoutRules(gapLines()) : drop)
          << name;
    }
  }
  EXPECT_EQ(node.names(), (std::vector<std::string>{"DOOR.SYS", "DOORSYS.CFG", "NODE 1"}))
      << "names keep their case; nothing left behind";
}

// As DOS and Windows programs do, "/?" asks for the usage; the file is left alone.
TEST_F(WindowsRunTest, SlashQuestionMarkHelpAndVersionAnswerWithoutARun) {
  const struct {
    std::wstring tail;
    int status;
    std::string out;  // the start of standard output
  } cases[] = {
      {L" /?", 0, "Usage: droptune [PATH]\n"},
      {L"   --help", 0, "Usage: droptune [PATH]\n"},
      {L" --version", 0, "droptune "},
      {L" /? x", 53, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tail.begin(), c.tail.end()));
    const ChildResult result = run(c.tail);
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    EXPECT_EQ(result.out.rfind(c.out, 0), 0u) << result.out;
    EXPECT_EQ(node.read("DOOR.SYS"), drop);
    if (c.status == 0) {
      EXPECT_EQ(result.err, "");
    }
  }
}

// Another process (a scanner, the BBS) holds the drop file open without
// letting it be replaced: the run tries again for a second, then reports.
TEST_F(WindowsRunTest, ADropFileHeldOpenElsewhereIsRetriedThenReported) {
  const HANDLE held =
      ::CreateFileW(wide("DOOR.SYS").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto start = std::chrono::steady_clock::now();
  const ChildResult result = run(L"");
  const auto took = std::chrono::steady_clock::now() - start;
  ::CloseHandle(held);
  EXPECT_EQ(result.exitStatus, 70);
  EXPECT_EQ(result.err.rfind("Error 70 at pgm-ctr: ", 0), 0u) << result.err;
  EXPECT_GE(took, std::chrono::seconds(1));
  EXPECT_EQ(node.read("DOOR.SYS"), drop);
  EXPECT_EQ(node.names(), (std::vector<std::string>{"DOOR.SYS", "DOORSYS.CFG"}));
}

// Under Wine the rename with POSIX semantics is refused on every file
// system, so every run here replaces the drop file the fallback way; a kill
// at any moment of a run must leave the old or the new file under the name
// (what the kill stops is Wine's process, so this shows Wine's move, not
// Windows'; the order of the steps is checked on a fake in ReplacingMoveTest).
TEST_F(WindowsRunTest, UnderWineAKillAtAnyMomentLeavesTheOldOrTheNewDropFile) {
  node.write("PROBE.TMP", "probe");
  node.write("PROBE.SYS", "probe");
  const unsigned long posix = ReplacingMove::renameOnDisk(wide("PROBE.TMP"), wide("PROBE.SYS"));
  ::DeleteFileW(wide("PROBE.TMP").c_str());
  ::DeleteFileW(wide("PROBE.SYS").c_str());
  if (!ReplacingMove::refusedAsUnknown(posix)) {
    GTEST_SKIP() << "this host renames with POSIX semantics, so a run takes no fallback here";
  }
  const std::string rewritten = rewrittenWithoutRules(gapLines());
  // Enough rules that the run lasts a while; they change nothing.
  std::string rules;
  for (int i = 0; i < 4000; ++i) rules += "\r\n";
  node.write("DOORSYS.CFG", rules);
  const ChildResult whole = run(L"");
  ASSERT_EQ(whole.exitStatus, 0) << whole.err;
  int old = 0;
  int replaced = 0;
  for (int after = 0; after < 400; after += 10) {
    SCOPED_TRACE("killed after " + std::to_string(after) + " ms");
    node.write("DOOR.SYS", drop);
    const ChildResult killed = launch({droptuneCommandLine(L""), node.path(), false, after});
    const std::string now = node.read("DOOR.SYS");
    ASSERT_TRUE(now == drop || now == rewritten) << "DOOR.SYS holds " << now.size() << " bytes";
    (now == drop ? old : replaced)++;
    // A kill leaves the temporary file of a run it stopped before the move.
    for (const std::string& name : node.names()) {
      if (name.rfind(".DROPTUNE-", 0) == 0) ::DeleteFileW(wide(name).c_str());
    }
    EXPECT_EQ(node.names(), (std::vector<std::string>{"DOOR.SYS", "DOORSYS.CFG"}));
  }
  EXPECT_GT(old, 0);
  EXPECT_GT(replaced, 0);
}

// (A second file that differs only in case, which Wine's folders allow, is
// left alone: scripts/test-windows.sh makes one, which no Win32 call can.)
TEST_F(WindowsRunTest, TheDropFileKeepsTheCaseOfItsName) {
  ::DeleteFileW(wide("DOOR.SYS").c_str());
  node.write("door.sys", drop);
  const ChildResult result = run(L"");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(node.names(), (std::vector<std::string>{"DOORSYS.CFG", "door.sys"}));
  EXPECT_EQ(node.read("door.sys"), rewrittenWithoutRules(gapLines()));
}

std::string readWide(const std::wstring& name) {
  const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(cannot be read)";
  std::string bytes;
  char buffer[4096];
  DWORD count = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    bytes.append(buffer, count);
  }
  ::CloseHandle(file);
  return bytes;
}

// Folders nested past 260 characters, named by their full path, plain and
// in the verbatim forms; every call the program makes on the file (the
// check, lock, read, new file, access list, replace) takes such a name.
TEST_F(WindowsRunTest, ADropFileBeyond260CharactersIsRewritten) {
  wchar_t full[MAX_PATH + 1];
  ASSERT_GT(::GetFullPathNameW(wide("").c_str(), MAX_PATH, full, nullptr), 0u);
  std::wstring deep = full;
  if (deep.back() == L'\\' || deep.back() == L'/') deep.pop_back();
  std::wstring nested;
  while (deep.size() + nested.size() < 300) {
    nested += L"\\NODE-FOLDER-WITH-A-LONG-NAME-" + std::to_wstring(nested.size());
    ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + deep + nested).c_str(), nullptr));
  }
  const std::wstring drop_file = deep + nested + L"\\DOOR.SYS";
  ASSERT_GT(drop_file.size(), 300u);
  const std::wstring forms[] = {drop_file, L"\\\\?\\" + drop_file};
  for (const std::wstring& form : forms) {
    SCOPED_TRACE(std::string(form.begin(), form.begin() + 8));
    const HANDLE file = ::CreateFileW((L"\\\\?\\" + drop_file).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, drop.data(), static_cast<DWORD>(drop.size()), &written, nullptr);
    ::CloseHandle(file);
    const ChildResult result = run(L" " + form);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readWide(L"\\\\?\\" + drop_file), rewrittenWithoutRules(gapLines()));
  }
  ::DeleteFileW((L"\\\\?\\" + drop_file).c_str());
  while (!nested.empty()) {
    ::RemoveDirectoryW((L"\\\\?\\" + deep + nested).c_str());
    nested.erase(nested.rfind(L'\\'));
  }
}

TEST_F(WindowsRunTest, ASideFileOfAnOlderVersionIsNamedAndKept) {
  node.write(".DROPTUNE-12-1-345-OLD", drop);
  const ChildResult result = run(L"");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.err.find(".DROPTUNE-12-1-345-OLD was left by an older version"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(node.read(".DROPTUNE-12-1-345-OLD"), drop);
  EXPECT_EQ(node.read("DOOR.SYS"), rewrittenWithoutRules(gapLines()));
}

}  // namespace
}  // namespace droptune::testing
