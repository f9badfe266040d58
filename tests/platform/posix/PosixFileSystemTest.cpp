#include "platform/posix/PosixFileSystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/ErrorNumber.h"
#include "support/TempDirectory.h"

namespace droptune::posix {
namespace {

using testing::TempDirectory;

struct PosixFileSystemTest : ::testing::Test {
  TempDirectory dir;
  PosixFileSystem files;
  FileHandle folder = -1;  // the temporary directory, held open

  void SetUp() override {
    const OpenResult opened = files.openDirectory(dir.path());
    ASSERT_EQ(opened.error, 0);
    folder = opened.handle;
  }
  void TearDown() override { files.close(folder); }

  OpenResult openForWriting(const std::string& name) {
    const OpenResult opened = files.openToRewrite(folder, name);
    if (opened.error != 0 || opened.writeError == 0) return opened;
    files.close(opened.handle);
    return {-1, opened.writeError};
  }
};

TEST_F(PosixFileSystemTest, ReadsWritesAndCutsRealFiles) {
  dir.write("F", "0123456789");
  OpenResult w = openForWriting("F");
  ASSERT_EQ(w.error, 0);
  EXPECT_EQ(files.write(w.handle, "xyz").count, 3u);
  EXPECT_EQ(files.writeAt(w.handle, 1, "ab").count, 2u);
  EXPECT_EQ(files.reserve(w.handle, 1 << 20), 0);
  EXPECT_EQ(dir.read("F"), "xab3456789");  // room set aside, length kept
  EXPECT_EQ(files.setLength(w.handle, 2), 0);
  EXPECT_EQ(files.close(w.handle), 0);
  EXPECT_EQ(dir.read("F"), "xa");

  OpenResult r = files.openForReading(dir.file("F"));
  ASSERT_EQ(r.error, 0);
  char buffer[8];
  EXPECT_EQ(files.readAt(r.handle, 1, buffer, sizeof buffer).count, 1u);
  EXPECT_EQ(buffer[0], 'a');
  EXPECT_EQ(files.readAt(r.handle, 2, buffer, sizeof buffer).count, 0u);
  files.close(r.handle);
}

// Small reads are served from a larger one; nothing of that may show.
std::string readInSteps(PosixFileSystem& files, FileHandle handle, std::uint64_t from,
                        std::size_t step) {
  std::string text;
  std::vector<char> buffer(step);
  for (;;) {
    const IoResult read = files.readAt(handle, from + text.size(), buffer.data(), step);
    EXPECT_EQ(read.error, 0);
    if (read.count == 0 || read.error != 0) return text;
    text.append(buffer.data(), read.count);
  }
}

TEST_F(PosixFileSystemTest, SmallReadsGiveTheFileAsItIsNow) {
  std::string content(200000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 23);
  dir.write("BIG", content);
  OpenResult w = openForWriting("BIG");
  ASSERT_EQ(w.error, 0);
  OpenResult r = files.openForReading(dir.file("BIG"));
  ASSERT_EQ(r.error, 0);
  for (std::size_t step : {128u, 100u, 4096u, 70000u}) {
    EXPECT_EQ(readInSteps(files, r.handle, 0, step), content) << step;
  }
  EXPECT_EQ(readInSteps(files, r.handle, 65500, 128), content.substr(65500));

  // Changed through another handle: the next read sees the change.
  char first[128];
  ASSERT_EQ(files.readAt(r.handle, 0, first, sizeof first).count, sizeof first);
  ASSERT_EQ(files.writeAt(w.handle, 130, "CHANGED").count, 7u);
  ASSERT_EQ(files.setLength(w.handle, 1000), 0);
  files.close(w.handle);
  EXPECT_EQ(readInSteps(files, r.handle, 0, 128),
            content.substr(0, 130) + "CHANGED" + content.substr(137, 1000 - 137));
  files.close(r.handle);
}

// Each change this process makes, alone, through the handle that reads or
// through a second one, is seen by the next small read: none may be served
// from what was read ahead before it.
TEST_F(PosixFileSystemTest, EachChangeOfThisProcessIsReadAfresh) {
  const std::string content(1000, 'a');
  const struct {
    const char* name;
    std::function<void(PosixFileSystem&, FileHandle)> change;
    std::string after;
  } cases[] = {
      {"a write", [](PosixFileSystem& f, FileHandle h) { ASSERT_EQ(f.write(h, "XYZ").count, 3u); },
       "XYZ" + content.substr(3)},
      {"a write at an offset",
       [](PosixFileSystem& f, FileHandle h) { ASSERT_EQ(f.writeAt(h, 130, "XYZ").count, 3u); },
       content.substr(0, 130) + "XYZ" + content.substr(133)},
      {"a cut", [](PosixFileSystem& f, FileHandle h) { ASSERT_EQ(f.setLength(h, 100), 0); },
       content.substr(0, 100)},
  };
  for (const auto& c : cases) {
    for (const bool secondHandle : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (secondHandle ? ", a second handle" : ", the same"));
      dir.write("F", content);
      const OpenResult w = openForWriting("F");
      ASSERT_EQ(w.error, 0);
      // The handle opened last is the one read ahead for.
      const OpenResult r = secondHandle ? files.openForReading(dir.file("F")) : w;
      ASSERT_EQ(r.error, 0);
      char first[128];  // what is read ahead now holds the whole file
      ASSERT_EQ(files.readAt(r.handle, 0, first, sizeof first).count, sizeof first);
      c.change(files, w.handle);
      EXPECT_EQ(readInSteps(files, r.handle, 0, 128), c.after);
      if (secondHandle) files.close(r.handle);
      files.close(w.handle);
    }
  }
}

TEST_F(PosixFileSystemTest, SmallReadsSeeAFileGrowAndAHandleReused) {
  dir.write("A", "first");
  dir.write("B", "second file");
  OpenResult a = files.openForReading(dir.file("A"));
  ASSERT_EQ(a.error, 0);
  EXPECT_EQ(readInSteps(files, a.handle, 0, 128), "first");
  dir.write("A", "first, and more");  // grown by another process
  EXPECT_EQ(readInSteps(files, a.handle, 5, 128), ", and more");
  files.close(a.handle);

  OpenResult b = files.openForReading(dir.file("B"));
  ASSERT_EQ(b.error, 0);
  EXPECT_EQ(b.handle, a.handle);  // the number comes back for another file
  EXPECT_EQ(readInSteps(files, b.handle, 0, 128), "second file");
  files.close(b.handle);
}

TEST_F(PosixFileSystemTest, ALinkNamesTheFileALinkedNameStandsForAndNeverReplaces) {
  dir.write("DOOR.SYS", "converted");
  ASSERT_EQ(::symlink("DOOR.SYS", dir.file("Door.Sys").c_str()), 0);
  EXPECT_EQ(files.makeLink(dir.file("Door.Sys"), dir.file("door.sys")), 0);
  EXPECT_EQ(files.status(dir.file("door.sys")).identity,
            files.status(dir.file("DOOR.SYS")).identity);
  EXPECT_FALSE(files.readLink(dir.file("door.sys")).isLink);
  EXPECT_EQ(files.status(dir.file("DOOR.SYS")).links, 2U);

  dir.write("other", "another file");
  EXPECT_EQ(files.makeLink(dir.file("DOOR.SYS"), dir.file("other")), error::kAccessDenied);
  EXPECT_EQ(dir.read("other"), "another file");
  EXPECT_EQ(files.makeLink(dir.file("MISSING"), dir.file("new")), error::kFileNotFound);
}

TEST_F(PosixFileSystemTest, RefusalsMapToTheProgramsNumbers) {
  dir.write("RO", "x");
  ::chmod(dir.file("RO").c_str(), 0444);
  ::mkdir(dir.file("D").c_str(), 0755);
  dir.write("plain", "x");
  EXPECT_EQ(files.openForReading(dir.file("missing")).error, error::kFileNotFound);
  EXPECT_EQ(files.openForReading(dir.file("nodir/F")).error, error::kPathNotFound);
  EXPECT_EQ(files.openForReading(dir.file("plain/F")).error, error::kPathNotFound);
  EXPECT_EQ(files.openForReading(dir.file("D")).error, error::kAccessDenied);
  EXPECT_EQ(openForWriting("D").error, error::kAccessDenied);
  EXPECT_EQ(files.openDirectory(dir.file("nodir")).error, error::kPathNotFound);
  EXPECT_EQ(files.openDirectory(dir.file("plain")).error, error::kPathNotFound);
  EXPECT_EQ(files.openForReading(dir.file(std::string(300, 'n'))).error, error::kAccessDenied);
  if (::geteuid() != 0) {  // root may write anything
    EXPECT_EQ(openForWriting("RO").error, error::kAccessDenied);
  }
  EXPECT_EQ(dir.read("RO"), "x");
}

TEST_F(PosixFileSystemTest, FifoInPlaceOfAFileDoesNotHang) {
  ASSERT_EQ(::mkfifo(dir.file("P").c_str(), 0644), 0);
  OpenResult r = files.openForReading(dir.file("P"));
  ASSERT_EQ(r.error, 0);
  files.close(r.handle);
  r = files.openToRewrite(folder, "P");  // not blocked, though nothing reads it
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(files.statusOf(r.handle).kind, EntryKind::kOther);
  files.close(r.handle);
}

TEST_F(PosixFileSystemTest, ListsEntriesWithTheKindTheyPointTo) {
  dir.write("FILE", "");
  ::mkdir(dir.file("DIR").c_str(), 0755);
  ASSERT_EQ(::symlink("FILE", dir.file("LINK").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.file("DANGLING").c_str()), 0);
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(files.listDirectory(dir.path(), entries), 0);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "DANGLING");
  EXPECT_EQ(entries[0].kind, EntryKind::kOther);
  EXPECT_EQ(entries[1].kind, EntryKind::kDirectory);
  EXPECT_EQ(entries[2].kind, EntryKind::kFile);
  EXPECT_EQ(entries[3].kind, EntryKind::kFile);
  EXPECT_EQ(files.listDirectory(dir.file("none"), entries), error::kFileNotFound);
}

TEST_F(PosixFileSystemTest, LinksAndExclusiveCreation) {
  dir.write("T", "");
  ASSERT_EQ(::symlink("T", dir.file("L").c_str()), 0);
  const LinkResult link = files.readLink(dir.file("L"));
  EXPECT_TRUE(link.isLink);
  EXPECT_EQ(link.target, "T");
  EXPECT_FALSE(files.readLink(dir.file("T")).isLink);
  EXPECT_FALSE(files.readLink(dir.file("absent")).isLink);
  EXPECT_EQ(files.readLink(dir.file("absent")).error, 0);

  // The last component is not followed once the name is found.
  EXPECT_EQ(files.openToRewrite(folder, "L").error, error::kPathNotFound);
  EXPECT_EQ(files.entryStatus(folder, "L").kind, EntryKind::kOther);
  EXPECT_NE(files.entryStatus(folder, "L").identity, files.entryStatus(folder, "T").identity);

  OpenResult created = files.createExclusiveIn(folder, "X");
  ASSERT_EQ(created.error, 0);
  files.close(created.handle);
  EXPECT_EQ(files.createExclusiveIn(folder, "X").error, error::kAccessDenied);
  EXPECT_EQ(files.rename(folder, "X", "T"), 0);
  EXPECT_EQ(files.removeIn(folder, "T"), 0);
  EXPECT_EQ(files.removeIn(folder, "T"), error::kFileNotFound);
}

TEST_F(PosixFileSystemTest, UnnamedFileIsSeenOnlyOnceItHasAName) {
  dir.write("TAKEN", "x");
  OpenResult unnamed = files.createUnnamed(folder);
  if (unnamed.error != 0) GTEST_SKIP() << "no unnamed files on this file system";
  EXPECT_EQ(files.write(unnamed.handle, "new").count, 3u);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"TAKEN"});
  EXPECT_EQ(files.giveName(unnamed.handle, folder, "TAKEN"), error::kAccessDenied);
  EXPECT_EQ(files.giveName(unnamed.handle, folder, "NAMED"), 0);
  EXPECT_EQ(files.close(unnamed.handle), 0);
  EXPECT_EQ(dir.read("NAMED"), "new");
  EXPECT_EQ(files.status(dir.file("NAMED")).mode, 0600u);

  OpenResult dropped = files.createUnnamed(folder);
  ASSERT_EQ(dropped.error, 0);
  files.close(dropped.handle);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"NAMED", "TAKEN"}));
  EXPECT_EQ(files.flushDirectory(folder), 0);
}

// Both kinds of lock a BBS program may take, flock and the fcntl kind
// (lockf, and what NFS keeps), keep the run out, and the run's lock keeps
// out both.
TEST_F(PosixFileSystemTest, TheLockExcludesAndIsExcludedByBothKinds) {
  dir.write("DOOR.SYS", "x");
  const auto otherOpen = [&] { return ::open(dir.file("DOOR.SYS").c_str(), O_RDWR | O_CLOEXEC); };
  const auto byFcntl = [](int fd, int command) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, command, &whole);
  };
  struct Holder {
    const char* what;
    std::function<bool(int)> take;
  } holders[] = {
      {"flock", [](int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }},
      {"a process's fcntl lock (lockf)", [&](int fd) { return byFcntl(fd, F_SETLK) == 0; }},
      {"an open file's fcntl lock", [&](int fd) { return byFcntl(fd, F_OFD_SETLK) == 0; }},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.what);
    const int other = otherOpen();
    ASSERT_GE(other, 0);
    ASSERT_TRUE(holder.take(other));
    const OpenResult run = files.openToRewrite(folder, "DOOR.SYS");
    ASSERT_EQ(run.error, 0);
    EXPECT_EQ(files.tryLock(run.handle).state, LockState::kBusy);
    ::close(other);  // lets go of its lock
    EXPECT_EQ(files.tryLock(run.handle).state, LockState::kHeld);
    // Now the run holds it: neither kind can be had elsewhere.
    const int later = otherOpen();
    EXPECT_NE(::flock(later, LOCK_EX | LOCK_NB), 0);
    EXPECT_NE(byFcntl(later, F_OFD_SETLK), 0);
    ::close(later);
    files.close(run.handle);
  }
}

// A handle that only reads, standing in for one that would write (a dry
// run's), gets what a writer would: a read lock held elsewhere refuses it.
TEST_F(PosixFileSystemTest, ALockAsAWriterIsRefusedWhereOnlyReadersMayLock) {
  dir.write("DOOR.SYS", "x");
  const int other = ::open(dir.file("DOOR.SYS").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  struct flock shared {};
  shared.l_type = F_RDLCK;
  shared.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &shared), 0);
  const OpenResult reader = files.openToRead(folder, "DOOR.SYS");
  ASSERT_EQ(reader.error, 0);
  EXPECT_EQ(files.tryLockAsWriter(reader.handle).state, LockState::kBusy);
  // Refused, it holds nothing: a flock elsewhere is not kept out meanwhile.
  const int third = ::open(dir.file("DOOR.SYS").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(::flock(third, LOCK_EX | LOCK_NB), 0);
  ::close(third);
  EXPECT_EQ(files.tryLock(reader.handle).state, LockState::kHeld) << "a reader may lock";
  files.close(reader.handle);
  ::close(other);
  const OpenResult alone = files.openToRead(folder, "DOOR.SYS");
  ASSERT_EQ(alone.error, 0);
  EXPECT_EQ(files.tryLockAsWriter(alone.handle).state, LockState::kHeld);
  files.close(alone.handle);
}

// A process that has ended cannot be finishing its rename: its temporary
// file goes. One of a process that runs, and every other name, stays.
TEST_F(PosixFileSystemTest, RemovesTheTemporaryFilesOfEndedProcessesOnly) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);  // gone, its number free
  const std::string ended = ".droptune-" + std::to_string(child) + "-1-42";
  const std::string running = ".droptune-" + std::to_string(::getpid()) + "-1-42";
  for (const std::string& name : {ended, running, std::string(".droptune-x-1"),
                                  std::string(".droptune-"), std::string("DOOR.SYS")}) {
    dir.write(name, "x");
  }
  EXPECT_EQ(files.removeLeftovers(folder), 0);
  EXPECT_FALSE(dir.exists(ended));
  EXPECT_TRUE(dir.exists(running));
  EXPECT_EQ(dir.names().size(), 4u);

  // A folder of more names than one listing call returns, listed through a
  // handle of its own as a run's lock holds one.
  for (int i = 0; i < 300; ++i) dir.write("NODE-FILE-WITH-A-LONG-NAME-" + std::to_string(i), "");
  dir.write(ended, "x");
  const OpenResult again = files.openDirectory(dir.path());
  ASSERT_EQ(again.error, 0);
  EXPECT_EQ(files.removeLeftovers(again.handle), 0);
  files.close(again.handle);
  EXPECT_FALSE(dir.exists(ended));
  EXPECT_EQ(dir.names().size(), 304u);
}

TEST_F(PosixFileSystemTest, CopiesPermissionBits) {
  dir.write("A", "");
  ::chmod(dir.file("A").c_str(), 0640);
  const FileStatus like = files.status(dir.file("A"));
  EXPECT_EQ(like.mode, 0640u);
  OpenResult created = files.createExclusiveIn(folder, "B");
  ASSERT_EQ(created.error, 0);
  EXPECT_EQ(files.copyAttributes(created.handle, like), 0);
  files.close(created.handle);
  EXPECT_EQ(files.status(dir.file("B")).mode, 0640u);
}

}  // namespace
}  // namespace droptune::posix
