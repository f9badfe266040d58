// The built binary run on real files in a temporary node directory, with no
// terminal: exit statuses, the plain report lines and the bytes on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Cp437.h"
#include "support/ChildProcess.h"
#include "support/DropFileText.h"
#include "support/ReportText.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

using namespace droptune::testing;

// Each test gets its own node directory and starts droptune in it, so DOOR.SYS and DOORSYS.CFG are
// found by their plain names. Tests that loop over cases with different files use a new
// TempDirectory per case instead.
struct DropFileRunTest : ::testing::Test {
  TempDirectory node;

  // Runs droptune in the node directory and waits for its result. The default of -1 is used
  // wherever file size is not to be limited; the full-disk test passes a small limit.
  ChildResult run(std::vector<std::string> arguments = {}, long sizeLimit = -1) {
    return runDroptune(
        {.directory = node.path(), .arguments = std::move(arguments), .fileSizeLimit = sizeLimit});
  }

  // Looks for "droptune-" anywhere in a name, so a working file is noticed whatever stands before
  // or after that part.
  void expectOnlyTheNodeFiles() {
    for (const auto& name : node.names()) {
      EXPECT_EQ(name.find("droptune-"), std::string::npos) << "left behind: " << name;
    }
  }
};

TEST_F(DropFileRunTest, RewritesARealisticDropFileExactly) {
  const std::string before =
      "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nN\r\nY\r\nY\r\nJANE DOE\r\nSpringfield, IL\r\n"
      "217 555-0100\r\n217 555-0199\r\nPW\r\n100\r\n12\r\n12/20/26\r\n3600\r\n60\r\nGR\r\n24\r\n"
      "N\r\nABC\r\n2\r\n12/31/27\r\n9\r\nz\r\n1\r\n2\r\n0\r\n9999\r\n01/02/70\r\nc:\\bbs\\\r\n"
      "c:\\bbs\\gen\\\r\nSysop Sam\r\nJaney\r\n00:00\r\nY\r\nN\r\nY\r\n7\r\n0\r\n12/19/26\r\n"
      "4:59 pm\r\n00:00\r\n999\r\n0\r\n10\r\n20\r\nNice caller \x84\x94\r\n3\r\n4\r\n";
  const std::string after =
      "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nN\r\nY\r\nY\r\nJANE DOE\r\nSpringfield, IL\r\n"
      "217 555-0100\r\n217 555-0199\r\nPW\r\n100\r\n12\r\n12/20/26\r\n3600\r\n60\r\nGR\r\n24\r\n"
      "N\r\n\r\n0\r\n12/31/27\r\n9\r\nZ\r\n1\r\n2\r\n0\r\n9999\r\n01/02/70\r\nC:\\BBS\\\r\n"
      "C:\\BBS\\GEN\\\r\nSYSOP SAM\r\nJANEY\r\n00:00\r\nY\r\nN\r\nY\r\n7\r\n0\r\n12/19/26\r\n"
      "4:59 PM\r\n00:00\r\n999\r\n0\r\n10\r\n20\r\nNICE CALLER \x8E\x99\r\n3\r\n4\r\n";
  node.write("DOOR.SYS", before);
  node.write("DOORSYS.CFG", "");
  ::chmod(node.file("DOOR.SYS").c_str(), 0640);
  const ChildResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.size(), 2187u);  // the banner, nothing else
  EXPECT_EQ(node.read("DOOR.SYS"), after);
  struct stat st {};
  ::stat(node.file("DOOR.SYS").c_str(), &st);
  // The mode set before the run must survive the rewrite, whatever the umask would give a new
  // file.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(node.names(), (std::vector<std::string>{"DOOR.SYS", "DOORSYS.CFG"}));
}

TEST_F(DropFileRunTest, LineFormsAndRealignmentOnDisk) {
  auto lines = gapLines();
  // The longest line accepted; the failure test below uses one byte more and gets status 15.
  const std::string longLine(kMaxLineLength, 'q');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> slots;  // expected slots 1..52
  } cases[] = {
      // clang-format off
      {"lone CR and CR CR LF",
       [&] { auto b = joinLines(std::vector<std::string>(lines.begin(), lines.begin() + 2), "\r");
             // The extra CR makes an empty third line, which pushes everything after it down by
             // one. Realignment takes that one back ahead of slot 25, so L25 returns to its place;
             // the entry given up is among those that slots 23 and 24 overwrite anyway.
             return b + "\r" + joinLines(std::vector<std::string>(lines.begin() + 2, lines.end())); }(),
       [&] { auto s = lines; s.insert(s.begin() + 2, ""); s.erase(s.begin() + 22); return s; }()},
      {"CR LF across the 128-byte block",
       std::string(126, 'a') + "\r\n" + joinLines(std::vector<std::string>(lines.begin() + 1, lines.end())),
       [&] { auto s = lines; s[0] = std::string(126, 'a'); return s; }()},
      {"32,750-byte line", longLine + "\r\n" + joinLines(std::vector<std::string>(lines.begin() + 1, lines.end())),
       [&] { auto s = lines; s[0] = longLine; return s; }()},
      {"slash in line 23", [&] { auto s = numberedLines(52); s[22] = "x/y"; return joinLines(s); }(),
       [&] { auto s = numberedLines(52); s[24] = "x/y"; for (int k = 26; k <= 52; ++k) s[k - 1] = "L" + std::to_string(k - 2); return s; }()},
      {"slash in line 27", [&] { auto s = numberedLines(52); s[26] = "x/y"; return joinLines(s); }(),
       [&] { auto s = numberedLines(52); s[24] = "x/y"; for (int k = 26; k <= 52; ++k) s[k - 1] = k <= 50 ? "L" + std::to_string(k + 2) : ""; return s; }()},
      {"more than 52 lines and Ctrl-Z", [&] { auto s = gapLines(); s.push_back("L53"); return joinLines(s) + "\x1A" "junk"; }(), lines},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory fresh;
    fresh.write("DOOR.SYS", c.bytes);
    fresh.write("DOORSYS.CFG", "");
    const ChildResult result = runDroptune({fresh.path(), {}});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Applies what every conversion does, here in one place for all cases. Upper case starts at
    // slot 26, so the "x/y" that was moved to slot 25 stays in lower case.
    auto expected = c.slots;
    expected[22] = "";
    expected[23] = "0";
    for (int k = 26; k <= 52; ++k) expected[k - 1] = toUpperCp437(expected[k - 1]);
    EXPECT_EQ(fresh.read("DOOR.SYS"), joinLines(expected));
  }
}

TEST_F(DropFileRunTest, FailuresReportOnStandardErrorAndLeaveTheDropFile) {
  const std::string gap = joinLines(gapLines());
  // An empty `drop` means that no DOOR.SYS is written, and `rules` says whether an empty rule file
  // is. The report is compared in full. The wildcard case has a valid DOOR.SYS beside it, so 64
  // shows that the pattern is refused and not expanded.
  struct Case {
    const char* what;
    std::string drop;
    bool rules;
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } cases[] = {
      // clang-format off
      {"no drop file", "", true, {}, 53, "Can't find DOOR.SYS in this Directory... Terminating..\n"},
      {"named drop file missing", "", true, {"nodes/DOOR.SYS"}, 53,
       "Can't find DOOR.SYS in nodes/DOOR.SYS... Terminating..\n"},
      {"no rule file", gap, false, {}, 53,
       reportText(53, ErrorPlace::kReaderOpen, "DOORSYS.CFG: no such file")},
      {"wildcard argument", gap, true, {"DOOR.SY?"}, 64,
       reportText(64, ErrorPlace::kReaderOpenName,
                  "DOOR.SY?: a file name may not hold \"*\" or \"?\"")},
      {"24-line LF drop file", joinLines(numberedLines(24), "\n"), true, {}, 62,
       reportText(62, ErrorPlace::kTableNoAnchor,
                  "DOOR.SYS: fewer than 25 lines and no date on lines 23 to 27")},
      {"22-line drop file", joinLines(numberedLines(22)), true, {}, 62,
       reportText(62, ErrorPlace::kTableNoAnchor,
                  "DOOR.SYS: fewer than 25 lines and no date on lines 23 to 27")},
      {"32,751-byte line", std::string(kMaxLineLength + 1, 'x') + "\r\n", true, {}, 15,
       reportText(15, ErrorPlace::kReaderLineTooLong, "DOOR.SYS: a line is longer than 32,750 bytes")},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory fresh;
    if (!c.drop.empty()) fresh.write("DOOR.SYS", c.drop);
    if (c.rules) fresh.write("DOORSYS.CFG", "");
    // Comparing the whole list of names before and after catches both a file left behind and one
    // removed.
    const auto before = fresh.names();
    const ChildResult result = runDroptune({fresh.path(), c.arguments});
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(fresh.names(), before);
    if (!c.drop.empty()) {
      EXPECT_EQ(fresh.read("DOOR.SYS"), c.drop);
    }
  }
}

// Even on a terminal: a sysop asking for help gets text, not a screen.
TEST_F(DropFileRunTest, HelpAndVersionAnswerOnStandardOutputAndDrawNothing) {
  const ChildResult companion = runProgram(checkBinary(), {.arguments = {"--version"}});
  // Takes the companion's answer from its first space on, line end included, so the two programs
  // must report the same version and no number needs updating here.
  const std::string version = companion.out.substr(companion.out.find(' '));
  const struct {
    const char* argument;
    std::string out;
  } cases[] = {{"--help", "Usage: droptune [PATH]\n"}, {"--version", "droptune" + version}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    const ChildResult result =
        runDroptune({.directory = node.path(), .arguments = {c.argument}, .terminal = true});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.terminal, "") << "the screen was taken over";
  }
  // The options count only as the sole argument. With a second word the arguments are joined by a
  // space into one path, "--help me", which is then not found.
  const ChildResult path = run({"--help", "me"});
  EXPECT_EQ(path.exitStatus, 53);
  EXPECT_EQ(path.err, "Can't find DOOR.SYS in --help me... Terminating..\n");
}

// Another program's lock is named as a lock, with who holds it where Linux
// tells (this test's own process here).
TEST_F(DropFileRunTest, ALockHeldElsewhereIsNamedWithItsHolder) {
  const std::string drop = joinLines(gapLines());
  node.write("DOOR.SYS", drop);
  node.write("DOORSYS.CFG", "");
  // flock allows an exclusive lock on a descriptor opened for reading only. It lasts until `held`
  // is closed, so droptune waits out its full five seconds and this test takes at least that long.
  const int held = ::open(node.file("DOOR.SYS").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const ChildResult result = run();
  ::close(held);
  EXPECT_EQ(result.exitStatus, 70);
  const std::string cause = "droptune: DOOR.SYS: locked by another program for more than 5 seconds";
  EXPECT_NE(result.err.find(cause), std::string::npos) << result.err;
  // The holder is looked up only where /proc/locks can be read; elsewhere the cause alone is
  // enough.
  if (::access("/proc/locks", R_OK) == 0) {
    EXPECT_NE(result.err.find(cause + " (held by process " + std::to_string(::getpid()) + " ("),
              std::string::npos)
        << result.err;
  }
  EXPECT_EQ(node.read("DOOR.SYS"), drop);
}

TEST_F(DropFileRunTest, ReadOnlyDropFileIsReadThenRefusedWith75) {
  const std::string gap = joinLines(gapLines());
  node.write("DOOR.SYS", gap);
  node.write("DOORSYS.CFG", "");
  ::chmod(node.file("DOOR.SYS").c_str(), 0444);
  // The directory stays writable, so only the file's own mode 0444 stands against the rewrite, and
  // droptune must respect it.
  const ChildResult result = run();
  EXPECT_EQ(result.exitStatus, 75);
  EXPECT_EQ(result.err.substr(0, 9), "Error 75 ");
  EXPECT_EQ(node.read("DOOR.SYS"), gap);
  expectOnlyTheNodeFiles();
}

TEST_F(DropFileRunTest, DiskFullWhileWritingKeepsTheOldFileAndReports61) {
  const std::string gap = joinLines(gapLines());
  node.write("DOOR.SYS", gap);
  node.write("DOORSYS.CFG", "");
  // The rewritten file has 52 lines, whose CR LF pairs alone take 104 bytes, so the limit of 100
  // is always hit partway through the writing.
  const ChildResult result = run({}, 100);  // the new content needs more
  EXPECT_EQ(result.exitStatus, 61);
  EXPECT_EQ(result.err.substr(0, 9), "Error 61 ");
  EXPECT_EQ(node.read("DOOR.SYS"), gap);
  expectOnlyTheNodeFiles();
}

TEST_F(DropFileRunTest, AClosedStandardOutputDoesNotStopTheRun) {
  node.write("DOOR.SYS", joinLines(gapLines()));
  node.write("DOORSYS.CFG", "");
  ChildOptions options{node.path(), {}};
  // Writing to a pipe that nobody reads raises SIGPIPE, which ends a process by default. A signal
  // of 0 and a changed drop file show that the banner's failure did not stop the conversion.
  options.outputReaderGone = true;
  const ChildResult result = runDroptune(options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(node.read("DOOR.SYS").substr(0, 4), "L1\r\n");
  EXPECT_NE(node.read("DOOR.SYS"), joinLines(gapLines()));
}

TEST_F(DropFileRunTest, FindsTheDropFileWhateverTheCaseAndWritesItBackThere) {
  ASSERT_EQ(::mkdir(node.file("Node7").c_str(), 0755), 0);
  node.write("Node7/DOOR.SYS", joinLines(gapLines()));
  node.write("DOORSYS.CFG", "");
  // The second run works on the file the first one converted and must leave the same content, so
  // converting twice does no harm here. It also shows that blanks before the path are ignored.
  for (const char* argument : {"node7/door.sys", "  Node7/DOOR.SYS"}) {
    SCOPED_TRACE(argument);
    const ChildResult result = run({argument});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
  }
  auto expected = gapLines();
  expected[22] = "";
  expected[23] = "0";
  EXPECT_EQ(node.read("Node7/DOOR.SYS"), joinLines(expected));
  // No second folder "node7" may appear beside "Node7": the result goes back to the name found on
  // disk.
  EXPECT_EQ(node.names(), (std::vector<std::string>{"DOORSYS.CFG", "Node7"}));
}

TEST_F(DropFileRunTest, ALinkedDropFileStaysALink) {
  ASSERT_EQ(::mkdir(node.file("real").c_str(), 0755), 0);
  node.write("real/DOOR.SYS", joinLines(gapLines()));
  node.write("DOORSYS.CFG", "");
  ASSERT_EQ(::symlink("real/DOOR.SYS", node.file("DOOR.SYS").c_str()), 0);
  EXPECT_EQ(run().exitStatus, 0);
  struct stat st {};
  // lstat looks at the link itself, where stat would follow it. Renaming a new file over the
  // link's name would turn it into a plain file and leave real/DOOR.SYS unconverted.
  ASSERT_EQ(::lstat(node.file("DOOR.SYS").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(node.read("real/DOOR.SYS"), joinLines(gapLines()));
  EXPECT_EQ(node.read("real/DOOR.SYS").substr(0, 4), "L1\r\n");
}

}  // namespace
}  // namespace droptune
