// The Windows file system on real files in a scratch folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/windows/ReplacingMove.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsFileSystem.h"
#include "support/TempDirectory.h"

namespace droptune::windows {
namespace {

using droptune::testing::TempDirectory;

struct NoInterrupts : Interrupts {
  void hold() override {}
  void allow() override {}
  void watchTemporary(const std::string&) override {}
  void watchTerminal(TerminalHandle, std::string_view) override {}
};

struct WindowsFileSystemTest : ::testing::Test {
  TempDirectory folder;
  NoInterrupts interrupts;
  WindowsFileSystem files{interrupts};

  std::string path(const std::string& name) const { return folder.file(name); }
  std::wstring wide(const std::string& name) const { return WideText::fromCp437(path(name)); }
  void mark(const std::string& name, DWORD attributes) const {
    ASSERT_TRUE(::SetFileAttributesW(wide(name).c_str(), attributes));
  }
};

TEST_F(WindowsFileSystemTest, ExistenceCheckSeesOnlyPlainFiles) {
  folder.write("HIDDEN.SYS", "x");
  folder.write("SYSTEM.SYS", "x");
  folder.write("READONLY.SYS", "x");
  folder.write("ARCHIVE.SYS", "x");
  ASSERT_TRUE(::CreateDirectoryW(wide("DIR.SYS").c_str(), nullptr));
  mark("HIDDEN.SYS", FILE_ATTRIBUTE_HIDDEN);
  mark("SYSTEM.SYS", FILE_ATTRIBUTE_SYSTEM);
  mark("READONLY.SYS", FILE_ATTRIBUTE_READONLY);
  mark("ARCHIVE.SYS", FILE_ATTRIBUTE_ARCHIVE);
  struct Case {
    std::string name;
    bool found;
  } cases[] = {
      {"HIDDEN.SYS", false},  {"SYSTEM.SYS", false},  {"DIR.SYS", false},
      {"READONLY.SYS", true}, {"archive.sys", true},  {"H*.SYS", false},
      {"?RCHIVE.*", true},    {"MISSING.SYS", false}, {"NODIR/DOOR.SYS", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files.searchPlainFile(path(c.name)) == FileSystem::Search::kFound, c.found);
  }
  mark("READONLY.SYS", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFileSystemTest, RefusalsCarryTheirNumbers) {
  EXPECT_EQ(files.openForReading(path("MISSING.SYS")).error, 53);
  EXPECT_EQ(files.openForReading(path("NODIR/DOOR.SYS")).error, 76);
  EXPECT_EQ(files.createFile(path("NODIR/DOOR.SYS")).error, 76);
  ASSERT_TRUE(::CreateDirectoryW(wide("SUB").c_str(), nullptr));
  EXPECT_EQ(files.openForReading(path("SUB")).error, 75);
  EXPECT_EQ(files.openForReading("NUL").error, 75) << "a device is no drop file";
  EXPECT_FALSE(folder.exists("NODIR"));
}

TEST_F(WindowsFileSystemTest, NamesAreHandedOverInCapitals) {
  const OpenResult created = files.createFile(path("new\x82.sys"));
  ASSERT_EQ(created.error, 0);
  EXPECT_EQ(files.write(created.handle, "ab").count, 2u);
  EXPECT_EQ(files.close(created.handle), 0);
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(files.listDirectory(folder.path(), entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "NEW\x82.SYS") << "a-z only; CP437 letters as given";
  EXPECT_EQ(entries[0].kind, EntryKind::kFile);
  char buffer[8] = {};
  const OpenResult opened = files.openForReading(path("New\x82.Sys"));
  ASSERT_EQ(opened.error, 0);
  EXPECT_EQ(files.readAt(opened.handle, 1, buffer, sizeof buffer).count, 1u);
  EXPECT_EQ(buffer[0], 'b');
  EXPECT_EQ(files.readAt(opened.handle, 2, buffer, sizeof buffer).count, 0u);
  files.close(opened.handle);
}

TEST_F(WindowsFileSystemTest, ReplaceRefusesAReadOnlyTarget) {
  folder.write("DOOR.SYS", "old");
  folder.write("NEW.TMP", "new");
  mark("DOOR.SYS", FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(files.status(path("DOOR.SYS")).mode & 0222, 0u);
  EXPECT_EQ(files.rename(path("NEW.TMP"), path("DOOR.SYS")), 75);
  mark("DOOR.SYS", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(folder.read("DOOR.SYS"), "old");
}

// Another process's handle without delete sharing, as a scanner holds one.
HANDLE holdOpen(const std::wstring& name) {
  return ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

TEST_F(WindowsFileSystemTest, AReplaceBlockedByAHandleIsTriedAgainForASecond) {
  folder.write("DOOR.SYS", "old");
  folder.write("NEW.TMP", "new");
  const HANDLE held = holdOpen(wide("DOOR.SYS"));
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto start = std::chrono::steady_clock::now();
  const int refused = files.rename(path("NEW.TMP"), path("DOOR.SYS"));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(refused, 70);
  EXPECT_GE(waited, std::chrono::milliseconds(ReplacingMove::kRetryMilliseconds));
  EXPECT_LT(waited, std::chrono::seconds(3));
  EXPECT_EQ(folder.read("DOOR.SYS"), "old");

  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::CloseHandle(held);
  });
  EXPECT_EQ(files.rename(path("NEW.TMP"), path("DOOR.SYS")), 0);
  release.join();
  EXPECT_EQ(folder.read("DOOR.SYS"), "new");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"DOOR.SYS"});
}

}  // namespace
}  // namespace droptune::windows
