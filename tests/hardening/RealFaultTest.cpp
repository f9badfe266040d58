// The built program against real refusals of the real file system: a full
// disk, a file-size limit, permissions that restrain an ordinary user, a
// directory or file that goes away between the check and the open, links and
// directories where the drop file should be. Each run gives its report (or
// its message) and loses nothing: the tree of files is as it was, with no
// temporary file anywhere, and the drop file is unchanged or rewritten.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "base/Cp437.h"
#include "base/ErrorPlace.h"
#include "support/ChildProcess.h"
#include "support/DropFileText.h"
#include "support/PrivateTmpfs.h"
#include "support/ReportText.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

using namespace droptune::testing;
namespace fs = std::filesystem;

constexpr std::size_t kPage = 4096;
const std::string kMissing = "Can't find DOOR.SYS in this Directory... Terminating..\n";

const std::string kCannotRead = "permission denied, or not a plain file";
const std::string kCannotWrite = "permission denied: the file or its directory cannot be written";
const std::string kNoDirectory = "a directory on the path does not exist";
const std::string kNameChanged =
    "the name was given to another file (or removed) while droptune ran; nothing was written";

void collect(const fs::path& directory, const std::string& prefix,
             std::vector<std::string>& names) {
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = prefix + entry.path().filename().string();
    names.push_back(name);
    if (fs::is_directory(fs::symlink_status(entry.path())))
      collect(entry.path(), name + "/", names);
  }
}

// Every entry under `root`, relative, sorted; links are not followed.
std::vector<std::string> tree(const std::string& root) {
  std::vector<std::string> names;
  collect(root, "", names);
  std::sort(names.begin(), names.end());
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += name + " ";
  return text;
}

// A drop file of two disk pages and a rule that makes the new one bigger.
std::vector<std::string> bigLines() {
  auto lines = gapLines();
  for (int k = 1; k <= 22; ++k) lines[k - 1] += std::string(200, 'x');
  return lines;
}
const std::string kGrowingRule = "30\r\n*\r\n" + std::string(kPage, 'y') + "\r\n";

void writeFile(const std::string& path, const std::string& bytes, unsigned mode = 0644) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot write " + path);
  }
  ::close(fd);
  ::chmod(path.c_str(), mode);
}

// Fills the disk under `directory` until only `pages` pages are free.
void fillDisk(const std::string& directory, int pages) {
  for (int i = 0; i < pages; ++i)
    writeFile(directory + "/spare" + std::to_string(i), std::string(kPage, 's'));
  const int fd = ::open((directory + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
  const std::string block(kPage, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
  for (int i = 0; i < pages; ++i) ::unlink((directory + "/spare" + std::to_string(i)).c_str());
}

bool execRefused(const ChildResult& result) {
  return result.exitStatus == ChildProcess::kExecRefused || result.exitStatus == 126;
}

TEST(RealFaultTest, FullDiskReports61AndKeepsTheDropFile) {
  struct Case {
    const char* what;
    int freePages;
    bool inPlace;  // run as nobody in a directory it may not add files to
  } cases[] = {
      {"no room at all", 0, false},
      {"room for part of the new content", 1, false},
      {"rewritten in place, with no room to grow", 0, true},
  };
  const std::string before = joinLines(bigLines());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory mountPoint;
    ::chmod(mountPoint.path().c_str(), 0755);
    const std::string disk = mountPoint.path();
    const auto outcome = PrivateTmpfs::run(disk, 64 * 1024, [&] {
      writeFile(disk + "/DOOR.SYS", before, c.inPlace ? 0666 : 0644);
      writeFile(disk + "/DOORSYS.CFG", kGrowingRule);
      fillDisk(disk, c.freePages);
      const auto names = tree(disk);
      ChildProcess child({.directory = disk, .user = c.inPlace ? ChildProcess::kNobody : -1});
      const ChildResult result = child.wait();
      return std::vector<std::string>{std::to_string(result.exitStatus), result.err,
                                      readFileBytes(disk + "/DOOR.SYS"), joined(names),
                                      joined(tree(disk))};
    });
    if (!outcome) GTEST_SKIP() << "no private mount namespace here; FileSizeLimit covers it";
    const auto& got = *outcome;
    if (std::stoi(got[0]) == ChildProcess::kExecRefused) GTEST_SKIP() << "nobody cannot run it";
    EXPECT_EQ(got[0], "61");
    EXPECT_TRUE(got[1].starts_with("Error 61 at pgm-ctr: ")) << got[1];
    EXPECT_EQ(got[2], before);
    EXPECT_EQ(got[4], got[3]);
  }
}

// Mended fault: SIGXFSZ used to kill the run in the middle of a write.
// Mended: under a limit one byte below the new size, the in-place rewrite was
// cut at the limit. Either mode now fails before the drop file is touched,
// or rewrites it whole.
TEST(RealFaultTest, FileSizeLimitIsReportedAsAFullDisk) {
  const std::string before = joinLines(bigLines());
  std::string after;
  {
    TempDirectory probe;
    writeFile(probe.file("DOOR.SYS"), before);
    writeFile(probe.file("DOORSYS.CFG"), kGrowingRule);
    ASSERT_EQ(ChildProcess({probe.path(), {}}).wait().exitStatus, 0);
    after = probe.read("DOOR.SYS");
    ASSERT_GT(after.size(), before.size());
  }
  const long newSize = static_cast<long>(after.size());
  struct Case {
    const char* what;
    long limit;
    bool inPlace;
    int status;
  } cases[] = {
      {"no byte may be written", 0, false, 61},
      {"a part may be written", static_cast<long>(kPage), false, 61},
      {"one byte below the new size", newSize - 1, false, 61},
      {"at the new size", newSize, false, 0},
      {"rewritten in place, room for the old size only", static_cast<long>(before.size()), true,
       61},
      {"rewritten in place, one byte below the new size", newSize - 1, true, 61},
      {"rewritten in place, at the new size", newSize, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory node;
    ::chmod(node.path().c_str(), c.inPlace ? 0755 : 0700);
    writeFile(node.file("DOOR.SYS"), before, c.inPlace ? 0666 : 0644);
    writeFile(node.file("DOORSYS.CFG"), kGrowingRule);
    const auto names = tree(node.path());
    ChildProcess child({.directory = node.path(),
                        .user = c.inPlace ? ChildProcess::kNobody : -1,
                        .fileSizeLimit = c.limit});
    const ChildResult result = child.wait();
    if (execRefused(result)) GTEST_SKIP() << "nobody cannot run it";
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    if (c.status != 0) {
      EXPECT_TRUE(result.err.starts_with("Error 61 at pgm-ctr: ")) << result.err;
    }
    EXPECT_EQ(node.read("DOOR.SYS"), c.status == 0 ? after : before);
    EXPECT_EQ(tree(node.path()), names);
  }
}

// Root passes every permission check, so these run as nobody. The drop file
// is node/DOOR.SYS; the rule file lies in the working directory.
// Mended: the directory's flush comes after the rename, yet its ENOSPC or
// EDQUOT was reported as a full disk, which says the file is unchanged.
TEST(RealFaultTest, AFailingDirectoryFlushIsADeviceErrorWithTheNewFileInPlace) {
  if (runDroptune({.wrapper = {"strace", "-qq", "-o", "/dev/null", "true"}}).exitStatus != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  for (const char* error : {"ENOSPC", "EDQUOT", "EIO"}) {
    SCOPED_TRACE(error);
    TempDirectory node;
    node.write("DOOR.SYS", joinLines(gapLines()));
    node.write("DOORSYS.CFG", "");
    // The first fsync is the new file's, the second the directory's.
    const ChildResult result =
        runDroptune({.directory = node.path(),
                     .wrapper = {"strace", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                                 std::string("inject=fsync:error=") + error + ":when=2"}});
    EXPECT_EQ(result.exitStatus, 72) << result.err;
    EXPECT_EQ(node.read("DOOR.SYS"), rewrittenWithoutRules(gapLines()));
    EXPECT_EQ(node.names(), (std::vector<std::string>{"DOOR.SYS", "DOORSYS.CFG"}));
  }
}

TEST(RealFaultTest, PermissionsThatRestrainAnOrdinaryUser) {
  struct Case {
    const char* what;
    unsigned nodeMode, dropMode, rulesMode;
    int status;
    std::string err;
    bool rewritten;
  } cases[] = {
      {"read-only drop file", 0777, 0644, 0644, 75,
       reportText(75, ErrorPlace::kReplaceCheckWritable, "node/DOOR.SYS: " + kCannotWrite), false},
      {"read-only directory: rewritten in place", 0755, 0666, 0644, 0, "", true},
      {"read-only directory and file", 0755, 0644, 0644, 75,
       reportText(75, ErrorPlace::kReplaceCheckWritable, "node/DOOR.SYS: " + kCannotWrite), false},
      {"unreadable drop file", 0777, 0600, 0644, 75,
       reportText(75, ErrorPlace::kReaderOpenDropFile, "node/DOOR.SYS: " + kCannotRead), false},
      {"unreadable rule file", 0777, 0666, 0600, 75,
       reportText(75, ErrorPlace::kReaderOpen, "DOORSYS.CFG: " + kCannotRead), false},
      {"directory that cannot be searched", 0700, 0666, 0644, 53,
       "Can't find DOOR.SYS in node/DOOR.SYS... Terminating..\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory root;
    ::chmod(root.path().c_str(), 0755);
    ASSERT_EQ(::mkdir(root.file("node").c_str(), 0755), 0);
    writeFile(root.file("node/DOOR.SYS"), joinLines(gapLines()), c.dropMode);
    writeFile(root.file("DOORSYS.CFG"), "", c.rulesMode);
    ::chmod(root.file("node").c_str(), c.nodeMode);
    const auto names = tree(root.path());
    ChildProcess child(
        {.directory = root.path(), .arguments = {"node/DOOR.SYS"}, .user = ChildProcess::kNobody});
    const ChildResult result = child.wait();
    if (execRefused(result)) GTEST_SKIP() << "nobody cannot run it";
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(root.read("node/DOOR.SYS"),
              c.rewritten ? rewrittenWithoutRules(gapLines()) : joinLines(gapLines()));
    EXPECT_EQ(tree(root.path()), names);
    struct stat st {};
    ::stat(root.file("node/DOOR.SYS").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, c.dropMode);
  }
}

// The program is stopped just before it opens a file, and the test changes
// the tree under it, as another process could.
TEST(RealFaultTest, GoneOrChangedBetweenTheCheckAndTheOpen) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string stopAt;  // the path of the open to stop before
    std::function<void(const TempDirectory&)> change;
    int status;
    std::string err;
    Names after;
  } cases[] = {
      // The directory is opened by its path, the drop file in it by its name.
      {"directory removed before the drop file is read", "node/",
       [](const TempDirectory& d) { fs::remove_all(d.file("node")); }, 76,
       reportText(76, ErrorPlace::kReaderOpenDropFile, "node/DOOR.SYS: " + kNoDirectory),
       Names{"DOORSYS.CFG"}},
      {"drop file removed before it is read", "DOOR.SYS",
       [](const TempDirectory& d) { fs::remove(d.file("node/DOOR.SYS")); }, 53,
       reportText(53, ErrorPlace::kReaderOpenDropFile, "node/DOOR.SYS: no such file"),
       Names{"DOORSYS.CFG", "node"}},
      {"drop file turned into a directory before it is read", "DOOR.SYS",
       [](const TempDirectory& d) {
         fs::remove(d.file("node/DOOR.SYS"));
         fs::create_directory(d.file("node/DOOR.SYS"));
       },
       75, reportText(75, ErrorPlace::kReaderOpenDropFile, "node/DOOR.SYS: " + kCannotRead),
       Names{"DOORSYS.CFG", "node", "node/DOOR.SYS"}},
      // The directory held open is gone: no new file can be made in it.
      {"directory removed before the drop file is written", "DOORSYS.CFG",
       [](const TempDirectory& d) { fs::remove_all(d.file("node")); }, 76,
       reportText(76, ErrorPlace::kReplaceCreateTemp, "node/DOOR.SYS: " + kNoDirectory),
       Names{"DOORSYS.CFG"}},
      // The name no longer stands for the file read: nothing is written.
      {"drop file removed before it is written", "DOORSYS.CFG",
       [](const TempDirectory& d) { fs::remove(d.file("node/DOOR.SYS")); }, 70,
       reportText(70, ErrorPlace::kReplaceNameChanged, "node/DOOR.SYS: " + kNameChanged),
       Names{"DOORSYS.CFG", "node"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory root;
    ASSERT_EQ(::mkdir(root.file("node").c_str(), 0755), 0);
    root.write("node/DOOR.SYS", joinLines(gapLines()));
    root.write("DOORSYS.CFG", "");
    ChildProcess child({.directory = root.path(), .arguments = {"node/DOOR.SYS"}, .traced = true});
    bool changed = false;
    ChildResult result;
    try {
      result = child.traceOpens([&](const std::string& path) {
        if (changed || path != c.stopAt) return;
        changed = true;
        c.change(root);
      });
    } catch (const std::runtime_error& e) {
      GTEST_SKIP() << e.what();
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(tree(root.path()), c.after);
    if (c.status == 0) {
      EXPECT_EQ(root.read("node/DOOR.SYS"), rewrittenWithoutRules(gapLines()));
    }
  }
}

// Once the drop file is read, another user puts a link to a file of
// someone else's in its place (as a BBS user could in a node folder they may
// write): the run ends with 70 and writes neither, in both ways of writing.
TEST(RealFaultTest, ALinkPutInPlaceOfTheDropFileAfterTheReadIsNotWrittenThrough) {
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place (a hard link beside)" : "a new file beside");
    TempDirectory root;
    ASSERT_EQ(::mkdir(root.file("node").c_str(), 0755), 0);
    root.write("node/DOOR.SYS", joinLines(gapLines()));
    if (inPlace) ::link(root.file("node/DOOR.SYS").c_str(), root.file("node/LINK.SYS").c_str());
    root.write("SECRET", "not for the BBS\n");
    root.write("DOORSYS.CFG", "1\r\n*\r\nOWNED\r\n");
    ChildProcess child({.directory = root.path(), .arguments = {"node/DOOR.SYS"}, .traced = true});
    bool swapped = false;
    ChildResult result;
    try {
      result = child.traceOpens([&](const std::string& path) {
        if (swapped || path != "DOORSYS.CFG") return;
        swapped = true;
        fs::remove(root.file("node/DOOR.SYS"));
        fs::create_symlink("../SECRET", root.file("node/DOOR.SYS"));
      });
    } catch (const std::runtime_error& e) {
      GTEST_SKIP() << e.what();
    }
    EXPECT_TRUE(swapped);
    EXPECT_EQ(result.exitStatus, 70);
    EXPECT_EQ(result.err,
              reportText(70, ErrorPlace::kReplaceNameChanged, "node/DOOR.SYS: " + kNameChanged));
    EXPECT_EQ(root.read("SECRET"), "not for the BBS\n");
    EXPECT_TRUE(fs::is_symlink(root.file("node/DOOR.SYS")));
    if (inPlace) {
      EXPECT_EQ(root.read("node/LINK.SYS"), joinLines(gapLines()));
    }
    EXPECT_EQ(tree(root.path()),
              inPlace
                  ? (std::vector<std::string>{"DOORSYS.CFG", "SECRET", "node", "node/DOOR.SYS",
                                              "node/LINK.SYS"})
                  : (std::vector<std::string>{"DOORSYS.CFG", "SECRET", "node", "node/DOOR.SYS"}));
  }
}

// A run killed between naming its new file and the rename left the name
// behind: the next run removes it, and leaves one of a process that runs.
TEST(RealFaultTest, ATemporaryFileAKilledRunLeftIsRemovedByTheNext) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  TempDirectory node;
  node.write("DOOR.SYS", joinLines(gapLines()));
  node.write("DOORSYS.CFG", "");
  const std::string killed = ".droptune-" + std::to_string(child) + "-1-7";
  const std::string running = ".droptune-" + std::to_string(::getpid()) + "-1-7";
  node.write(killed, "half a run");
  node.write(running, "another run's");
  const ChildResult result = ChildProcess({node.path(), {}}).wait();
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(node.names(), (std::vector<std::string>{running, "DOOR.SYS", "DOORSYS.CFG"}));
}

TEST(RealFaultTest, SymbolicLinksInPlaceOfTheDropFile) {
  struct Case {
    const char* what;
    std::function<void(const TempDirectory&)> setUp;
    int status;
    std::string err;
  } cases[] = {
      {"a relative link to an absolute one: the target is rewritten",
       [](const TempDirectory& d) {
         fs::create_symlink("hop", d.file("DOOR.SYS"));
         fs::create_symlink(d.file("real/DOOR.SYS"), d.file("hop"));
       },
       0, ""},
      {"a dangling link",
       [](const TempDirectory& d) { fs::create_symlink("nowhere/DOOR.SYS", d.file("DOOR.SYS")); },
       53, kMissing},
      {"a link to itself",
       [](const TempDirectory& d) { fs::create_symlink("DOOR.SYS", d.file("DOOR.SYS")); }, 53,
       kMissing},
      {"a link to a read-only file",
       [](const TempDirectory& d) {
         fs::create_symlink("real/DOOR.SYS", d.file("DOOR.SYS"));
         ::chmod(d.file("real/DOOR.SYS").c_str(), 0444);
       },
       75, reportText(75, ErrorPlace::kReplaceReadOnly, "DOOR.SYS: the file is read-only")},
      {"a link to a directory",
       [](const TempDirectory& d) { fs::create_symlink("real", d.file("DOOR.SYS")); }, 53,
       kMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory node;
    ASSERT_EQ(::mkdir(node.file("real").c_str(), 0755), 0);
    node.write("real/DOOR.SYS", joinLines(gapLines()));
    node.write("DOORSYS.CFG", "");
    c.setUp(node);
    const auto names = tree(node.path());
    ChildProcess child({node.path(), {}});
    const ChildResult result = child.wait();
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(tree(node.path()), names);
    EXPECT_EQ(node.read("real/DOOR.SYS"),
              c.status == 0 ? rewrittenWithoutRules(gapLines()) : joinLines(gapLines()));
    for (const char* link : {"DOOR.SYS", "hop"}) {
      if (fs::exists(fs::symlink_status(node.file(link)))) {
        EXPECT_TRUE(fs::is_symlink(node.file(link))) << link;
      }
    }
  }
}

TEST(RealFaultTest, ADirectoryInPlaceOfTheDropFileOrTheRuleFile) {
  struct Case {
    const char* what;
    const char* directory;
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } cases[] = {
      {"DOOR.SYS is a directory", "DOOR.SYS", {}, 53, kMissing},
      {"DOOR.SYS/ names the directory",
       "DOOR.SYS",
       {"DOOR.SYS/"},
       75,
       reportText(75, ErrorPlace::kReaderOpenDropFile, "DOOR.SYS/: " + kCannotRead)},
      {"DOORSYS.CFG is a directory",
       "DOORSYS.CFG",
       {},
       75,
       reportText(75, ErrorPlace::kReaderOpen, "DOORSYS.CFG: " + kCannotRead)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory node;
    ASSERT_EQ(::mkdir(node.file(c.directory).c_str(), 0755), 0);
    node.write(std::string(c.directory) + "/inside", joinLines(gapLines()));
    if (!fs::exists(node.file("DOOR.SYS"))) node.write("DOOR.SYS", joinLines(gapLines()));
    if (!fs::exists(node.file("DOORSYS.CFG"))) node.write("DOORSYS.CFG", "");
    const auto names = tree(node.path());
    ChildProcess child({node.path(), c.arguments});
    const ChildResult result = child.wait();
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(tree(node.path()), names);
    EXPECT_EQ(node.read(std::string(c.directory) + "/inside"), joinLines(gapLines()));
    if (fs::is_regular_file(node.file("DOOR.SYS"))) {
      EXPECT_EQ(node.read("DOOR.SYS"), joinLines(gapLines()));
    }
  }
}

}  // namespace
}  // namespace droptune
