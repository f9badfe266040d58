// The Windows file system on real files in a scratch folder.
#include "platform/windows/WindowsFileSystem.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <chrono>
#include <cwchar>
#include <future>
#include <memory>
#include <thread>

#include "platform/windows/ReplacingMove.h"
#include "platform/windows/WideText.h"
#include "support/TempDirectory.h"

namespace droptune::windows {
namespace {

using droptune::testing::TempDirectory;

// Satisfies the constructor of the file system with calls that do nothing, so no signal or console
// handling takes part in these tests.
struct NoInterrupts : Interrupts {
  void hold() override {}
  void allow() override {}
  void watchTemporary(const std::string&) override {}
  void watchTerminal(TerminalHandle, std::string_view) override {}
};

// Tries for the lock until it is held or `milliseconds` have passed, as a
// run's wait does: 0 once held, 70 when it never was.
int lockWithin(WindowsFileSystem& files, FileHandle handle, int milliseconds) {
  // The try comes before the time check, so even a limit of 0 gives one attempt. `waited` adds up
  // the 5 ms sleeps and does not read the clock: a limit of 1000 means at most 201 tries with 200
  // sleeps between them, which can take longer than a second.
  for (int waited = 0;; waited += 5) {
    const LockResult tried = files.tryLock(handle);
    // An error ends the wait at once with its own number; the state is looked at only when there
    // was none.
    if (tried.error != 0) return tried.error;
    if (tried.state != LockState::kBusy) return 0;
    if (waited >= milliseconds) return 70;
    ::Sleep(5);
  }
}

// `files` is built from `interrupts`, so it must be declared after it. Members are destroyed in
// reverse order, so the file system goes before the folder it worked in.
struct WindowsFileSystemTest : ::testing::Test {
  TempDirectory folder;
  NoInterrupts interrupts;
  WindowsFileSystem files{interrupts};

  std::string path(const std::string& name) const { return folder.file(name); }
  // Names are CP437 bytes in the calls under test, while the Win32 calls the tests make themselves
  // take wide text.
  std::wstring wide(const std::string& name) const { return WideText::fromCp437(path(name)); }
  void mark(const std::string& name, DWORD attributes) const {
    // A failed ASSERT in a helper leaves only the helper: the test goes on, with the failure
    // recorded.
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
  // Hidden files, system files and folders count as absent; read-only and archive files are found,
  // in either case of letters. Patterns follow the same rule: "H*.SYS" matches only HIDDEN.SYS,
  // which is hidden, so nothing is found, while "?RCHIVE.*" finds ARCHIVE.SYS.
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
  // DeleteFileW refuses a read-only file, so the mark is taken off before the scratch folder is
  // cleared.
  mark("READONLY.SYS", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFileSystemTest, RefusalsCarryTheirNumbers) {
  // A missing file in a folder that exists gives 53; a missing folder on the way gives 76, for
  // opening and creating alike.
  EXPECT_EQ(files.openForReading(path("MISSING.SYS")).error, 53);
  EXPECT_EQ(files.openForReading(path("NODIR/DOOR.SYS")).error, 76);
  EXPECT_EQ(files.createFile(path("NODIR/DOOR.SYS")).error, 76);
  ASSERT_TRUE(::CreateDirectoryW(wide("SUB").c_str(), nullptr));
  EXPECT_EQ(files.openForReading(path("SUB")).error, 75);
  EXPECT_EQ(files.openForReading("NUL").error, 75) << "a device is no drop file";
  // The refused createFile above must not have made the folder it lacked.
  EXPECT_FALSE(folder.exists("NODIR"));
}

TEST_F(WindowsFileSystemTest, NamesAreHandedOverInCapitals) {
  // 0x82 is a small e with acute accent, which has a capital in CP437 (0x90). The listing below
  // must still show 0x82, next to the raised ASCII letters.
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
  // The file holds two bytes: a request for 8 from offset 1 gets the one byte left, and one from
  // offset 2 gets a count of 0, the sign of the end.
  EXPECT_EQ(files.readAt(opened.handle, 1, buffer, sizeof buffer).count, 1u);
  EXPECT_EQ(buffer[0], 'b');
  EXPECT_EQ(files.readAt(opened.handle, 2, buffer, sizeof buffer).count, 0u);
  files.close(opened.handle);
}

TEST_F(WindowsFileSystemTest, ReplaceRefusesAReadOnlyTarget) {
  folder.write("DOOR.SYS", "old");
  folder.write("NEW.TMP", "new");
  mark("DOOR.SYS", FILE_ATTRIBUTE_READONLY);
  // 0222 covers the write bits of owner, group and others; a read-only file must show none of
  // them.
  EXPECT_EQ(files.status(path("DOOR.SYS")).mode & 0222, 0u);
  EXPECT_EQ(files.rename(path("NEW.TMP"), path("DOOR.SYS")), 75);
  mark("DOOR.SYS", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(folder.read("DOOR.SYS"), "old");
}

// Another process's handle without delete sharing, as a scanner holds one.
HANDLE holdOpen(const std::wstring& name) {
  // Without FILE_SHARE_DELETE, Windows refuses to replace or delete the file while this handle is
  // open, yet others may still read and write it. The caller closes the handle.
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
  // The lower bound shows that the whole retry span was used, the upper one that the retries end,
  // with room for a slow host.
  EXPECT_LT(waited, std::chrono::seconds(3));
  EXPECT_EQ(folder.read("DOOR.SYS"), "old");

  // The handle goes after 200 ms, well inside the retry span, so the same replace that was refused
  // above now succeeds part of the way through.
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::CloseHandle(held);
  });
  // This must stay an EXPECT: an ASSERT would leave the test before the join, and destroying a
  // thread that is still joinable ends the program.
  EXPECT_EQ(files.rename(path("NEW.TMP"), path("DOOR.SYS")), 0);
  release.join();
  EXPECT_EQ(folder.read("DOOR.SYS"), "new");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"DOOR.SYS"});
}

// The reader's 128-byte requests, as the system sees them: one ReadFile per
// 16 KiB, where the host counts a process's reads (Wine counts none).
TEST_F(WindowsFileSystemTest, SmallReadsAreServedFromOneReadPer16KiB) {
  // The running numbers ("0,1,2,...") make a block read from the wrong offset show up in the
  // comparison. The loop stops at 40000 bytes, which crosses two 16 KiB borders.
  std::string content;
  for (int i = 0; content.size() < 40000; ++i) content += std::to_string(i) + ",";
  folder.write("DOOR.SYS", content);
  const OpenResult opened = files.openForReading(path("DOOR.SYS"));
  ASSERT_EQ(opened.error, 0);
  IO_COUNTERS before{};
  ASSERT_TRUE(::GetProcessIoCounters(::GetCurrentProcess(), &before));
  std::string read;
  char block[128];
  for (;;) {
    // The bytes collected so far give the next offset, so a short read would leave no gap.
    const IoResult got = files.readAt(opened.handle, read.size(), block, sizeof block);
    ASSERT_EQ(got.error, 0);
    if (got.count == 0) break;
    read.append(block, got.count);
  }
  // The counters cover the whole process, so they are read before the writer and the later reads
  // can add to them.
  IO_COUNTERS after{};
  ASSERT_TRUE(::GetProcessIoCounters(::GetCurrentProcess(), &after));
  EXPECT_EQ(read, content);

  // A change this process makes through another handle is read afresh.
  const OpenResult writer = files.openForWriting(path("DOOR.SYS"));
  ASSERT_EQ(writer.error, 0);
  EXPECT_EQ(files.writeAt(writer.handle, 0, "new").count, 3u);
  files.close(writer.handle);
  EXPECT_EQ(files.readAt(opened.handle, 0, block, 3).count, 3u);
  EXPECT_EQ(std::string(block, 3), "new");
  files.close(opened.handle);

  // The count is judged last because GTEST_SKIP leaves the test: the content checks above then run
  // on every host.
  const ULONGLONG reads = after.ReadOperationCount - before.ReadOperationCount;
  if (reads == 0) GTEST_SKIP() << "this host counts no reads of a process (Wine)";
  // The span count is rounded up and one more read is allowed for finding the end: 40000 bytes in
  // spans of 16384 give 3 + 1 = 4, against more than 300 requests of 128 bytes.
  EXPECT_LE(reads, (content.size() + ReadAhead::kSpan - 1) / ReadAhead::kSpan + 1);
}

// The host's replace as it runs where the rename with POSIX semantics is
// refused: Windows before 10, FAT32, exFAT, most SMB shares.
struct WithoutPosixRename : WindowsFileSystem {
  using WindowsFileSystem::WindowsFileSystem;
  // Only this step is replaced; everything else is inherited and works on the real disk. The code
  // returned is one that sends the replace on to its fallback.
  unsigned long renameReplacing(const std::wstring&, const std::wstring&) override {
    return ERROR_INVALID_PARAMETER;
  }
};

// The run's lock and its handle stay on the drop file up to the replace;
// the fallback closes the handle, keeps the lock and replaces the file.
TEST_F(WindowsFileSystemTest, TheFallbackReplacesTheLockedFileAndKeepsItsLock) {
  WithoutPosixRename fallback{interrupts};
  folder.write("DOOR.SYS", "old");
  folder.write("NEW.TMP", "new");
  const OpenResult locked = fallback.openForReading(path("DOOR.SYS"));
  ASSERT_EQ(locked.error, 0);
  ASSERT_EQ(lockWithin(fallback, locked.handle, 1000), 0);
  EXPECT_EQ(fallback.rename(path("NEW.TMP"), path("DOOR.SYS")), 0);
  EXPECT_EQ(folder.read("DOOR.SYS"), "new");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"DOOR.SYS"});
  char byte = 0;
  EXPECT_EQ(fallback.readAt(locked.handle, 0, &byte, 1).error, 51) << "closed behind its number";

  // The number stays known after the file behind it was closed, so the caller can close it as
  // after any other replace.
  EXPECT_EQ(fallback.close(locked.handle), 0);
}

// A run waiting for the lock holds no handle on the file, so the holder's
// move is not blocked by it; the waiter then locks the file now under the
// name, not the one it first opened.
TEST_F(WindowsFileSystemTest, ARunWaitingForTheLockLeavesTheFileFreeToReplace) {
  // Two file systems in one process stand for two runs. The holder takes the fallback because its
  // move is the step that an open handle of the waiter would block.
  WithoutPosixRename holder{interrupts};
  WindowsFileSystem waiter{interrupts};
  folder.write("DOOR.SYS", "old");
  folder.write("NEW.TMP", "new");
  const OpenResult held = holder.openForReading(path("DOOR.SYS"));
  ASSERT_EQ(lockWithin(holder, held.handle, 1000), 0);
  const OpenResult waiting = waiter.openForReading(path("DOOR.SYS"));
  ASSERT_EQ(waiting.error, 0);
  const FileStatus before = waiter.statusOf(waiting.handle);
  // The lambda refers to locals declared before the future, and a future from std::async waits in
  // its destructor, so they outlive the task.
  auto locked =
      std::async(std::launch::async, [&] { return lockWithin(waiter, waiting.handle, 5000); });
  // Gives the waiter time to meet the busy lock before the file is replaced. Its limit of 5000 ms
  // leaves ample time for the replace and the close that frees the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(holder.rename(path("NEW.TMP"), path("DOOR.SYS")), 0);
  holder.close(held.handle);
  EXPECT_EQ(locked.get(), 0);
  const FileStatus now = waiter.statusOf(waiting.handle);
  EXPECT_EQ(now.error, 0);
  // The handle number is the same, but it now stands for another file: its identity differs from
  // the one first opened and equals the one found under the name.
  EXPECT_FALSE(now.identity == before.identity);
  EXPECT_TRUE(now.identity == waiter.status(path("DOOR.SYS")).identity);
  char bytes[3] = {};
  EXPECT_EQ(waiter.readAt(waiting.handle, 0, bytes, 3).count, 3u);
  EXPECT_EQ(std::string(bytes, 3), "new");
  waiter.close(waiting.handle);
}

TEST_F(WindowsFileSystemTest, AReplacedFileKeepsTheCaseOfItsName) {
  for (const bool posix : {true, false}) {
    SCOPED_TRACE(posix ? "rename as the host allows" : "fallback");
    WindowsFileSystem plain{interrupts};
    WithoutPosixRename fallback{interrupts};
    // Hides the fixture's `files`, so both ways of replacing run through the same lines.
    WindowsFileSystem& files = posix ? plain : fallback;
    folder.write("door.sys", "old");
    folder.write("NEW.TMP", "new");
    // The name is asked for in capitals while the folder holds it in small letters; the spelling
    // in the folder must win over both DOOR.SYS and NEW.TMP.
    EXPECT_EQ(files.rename(path("NEW.TMP"), path("DOOR.SYS")), 0);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"door.sys"});
    EXPECT_EQ(folder.read("door.sys"), "new");
    ::DeleteFileW(wide("door.sys").c_str());
  }
}

TEST_F(WindowsFileSystemTest, SideFilesOfAnOlderVersionAreSeenAndKept) {
  folder.write("DOOR.SYS", "new");
  folder.write(".droptune-12-1-345-OLD", "old");
  // Opening, locking and closing the drop file is all that happens here: the side file must be
  // noticed on the way, without a call that asks for it.
  const OpenResult opened = files.openForReading(path("DOOR.SYS"));
  ASSERT_EQ(lockWithin(files, opened.handle, 1000), 0);
  files.close(opened.handle);
  ASSERT_EQ(files.sideFilesSeen().size(), 1u);
  EXPECT_NE(files.sideFilesSeen()[0].find(".droptune-12-1-345-OLD"), std::string::npos)
      << files.sideFilesSeen()[0];
  EXPECT_EQ(folder.read(".droptune-12-1-345-OLD"), "old");
}

struct Access {
  bool isProtected = false;
  std::string sddl;  // the list as text
};

// Reads the access list of a file back from the system. If that fails, the result keeps its
// defaults: no mark and an empty text.
Access accessOf(const std::wstring& name) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Points into `descriptor`, so freeing the descriptor frees the list too.
  PACL list = nullptr;
  Access access;
  if (::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
    return access;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(descriptor, &control, &revision);
  access.isProtected = (control & SE_DACL_PROTECTED) != 0;
  wchar_t* text = nullptr;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    access.sddl.assign(text, text + std::wcslen(text));
    ::LocalFree(text);
  }
  ::LocalFree(descriptor);
  return access;
}

// A list cut off from the folder's (inheritance turned off) stays cut off
// with the same entries on the new file; one that inherits inherits again.
// Wine keeps a file's list as its Unix permission bits and no protected
// mark: there the entries are compared as Wine gives them, the mark only
// where the host keeps it.
TEST_F(WindowsFileSystemTest, TheNewFileGetsTheAccessListAsItWasProtectedMarkWhereKept) {
  for (const bool isProtected : {true, false}) {
    SCOPED_TRACE(isProtected ? "protected" : "inheriting");
    folder.write("DOOR.SYS", "old");
    // Owner only (a 0600 file to Wine), or the owner and everyone reading.
    const std::wstring list = isProtected ? std::wstring(L"D:P(A;;FA;;;OW)")
                                          : std::wstring(L"D:(A;;FA;;;OW)(A;;FR;;;WD)");
    // In the list text, P cuts off inheritance, FA for OW gives the owner full access, and FR for
    // WD lets everyone read.
    PSECURITY_DESCRIPTOR wanted = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        list.c_str(), SDDL_REVISION_1, &wanted, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    // Points into `wanted`, which therefore must live until the list has been set on the file.
    PACL entries = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(wanted, &present, &entries, &defaulted));
    // SetNamedSecurityInfoW gets the bare entries, without the P of the text, so the mark has to
    // be passed as a flag of its own.
    const DWORD inheritance =
        isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION;
    ASSERT_EQ(::SetNamedSecurityInfoW(const_cast<wchar_t*>(wide("DOOR.SYS").c_str()),
                                      SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | inheritance,
                                      nullptr, nullptr, entries, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    ::LocalFree(wanted);
    // Read back instead of taken from the text above, since the system may store the list
    // differently, for instance with entries inherited from the folder.
    const Access old = accessOf(wide("DOOR.SYS"));
    const bool markKept = old.isProtected == isProtected;
    // A new file without any copying shows the list the host gives by default. If that already
    // equals the old one, equal lists further down would prove nothing about copyAccess, and the
    // test ends as skipped.
    folder.write("FRESH.TMP", "");
    const bool listKept = accessOf(wide("FRESH.TMP")).sddl != old.sddl;
    ::DeleteFileW(wide("FRESH.TMP").c_str());

    const OpenResult created = files.createExclusive(path("NEW.TMP"));
    ASSERT_EQ(created.error, 0);
    const OpenResult original = files.openForReading(path("DOOR.SYS"));
    ASSERT_EQ(original.error, 0);
    EXPECT_EQ(files.copyAccess(original.handle, created.handle), 0);
    files.close(original.handle);
    files.close(created.handle);
    const Access copied = accessOf(wide("NEW.TMP"));
    if (markKept) {
      EXPECT_EQ(copied.isProtected, old.isProtected);
    }
    EXPECT_EQ(copied.sddl, old.sddl);
    ::DeleteFileW(wide("NEW.TMP").c_str());
    ::DeleteFileW(wide("DOOR.SYS").c_str());
    // Skipping leaves the whole test, so it comes after the checks and the deletes of this pass; a
    // pass that would follow is not run.
    if (!listKept) {
      GTEST_SKIP() << "this host gives every file the list of its permission bits (Wine): "
                      "scripts/test-windows.sh checks those bits";
    }
  }
}

}  // namespace
}  // namespace droptune::windows
