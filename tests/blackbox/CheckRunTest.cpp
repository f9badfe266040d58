// droptune-check end to end. Its prediction is held against droptune itself:
// each case runs both on copies of the same files, and the status and the
// lines that change must agree; the check's own copy must come out untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/CheckReport.h"
#include "support/ChildProcess.h"
#include "support/TempDirectory.h"
#include "support/TmuxScreen.h"

namespace droptune {
namespace {

using namespace droptune::testing;
namespace fs = std::filesystem;

// `lines` lines in small letters, "/" on `dateLine` (0 for none), each ended by `end`.
std::string dropFile(int dateLine = 25, int lines = 52, const std::string& end = "\r\n") {
  std::string drop;
  for (int line = 1; line <= lines; ++line) {
    drop += (line == dateLine ? std::string("12/31/99") : "line " + std::to_string(line)) + end;
  }
  return drop;
}

std::string crlf(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// A written drop file's lines: LF ends them, a CR before it belongs to the end.
std::vector<std::string> writtenLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> outputLines(const std::string& text) { return writtenLines(text); }

struct Scenario {
  std::string name;
  std::string drop;                  // "" for no DOOR.SYS
  std::optional<std::string> rules;  // nullopt for no DOORSYS.CFG
  std::vector<std::string> arguments;
  fs::perms dropMode = fs::perms::owner_read | fs::perms::owner_write;
};

struct Node {
  TempDirectory directory;
  std::vector<std::string> names;

  explicit Node(const Scenario& scenario) {
    if (!scenario.drop.empty()) {
      directory.write("DOOR.SYS", scenario.drop);
      fs::permissions(fs::path(directory.path()) / "DOOR.SYS", scenario.dropMode);
    }
    if (scenario.rules) directory.write("DOORSYS.CFG", *scenario.rules);
    names = directory.names();
  }
};

ChildResult run(const std::string& binary, const Node& node,
                const std::vector<std::string>& arguments) {
  ChildOptions options;
  options.directory = node.directory.path();
  options.arguments = arguments;
  return runProgram(binary, options);
}

// Runs both and holds the check to what droptune did.
void expectPrediction(const Scenario& scenario) {
  SCOPED_TRACE(scenario.name);
  const Node checked(scenario);
  const Node converted(scenario);
  const ChildResult check = run(checkBinary(), checked, scenario.arguments);
  const ChildResult droptune = run(droptuneBinary(), converted, scenario.arguments);

  EXPECT_EQ(check.exitStatus, droptune.exitStatus) << check.out;
  EXPECT_EQ(check.err, "");
  EXPECT_EQ(check.out.find('\x1b'), std::string::npos) << "no colour without a terminal";
  EXPECT_EQ(checked.directory.names(), checked.names) << "nothing made, nothing left";
  if (!scenario.drop.empty()) {
    EXPECT_EQ(checked.directory.read("DOOR.SYS"), scenario.drop);
  }

  const std::vector<std::string> out = outputLines(check.out);
  const std::string status = std::to_string(droptune.exitStatus);
  ASSERT_FALSE(out.empty());
  if (droptune.exitStatus != 0) {
    EXPECT_NE(check.out.find("exit with status " + status), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("\nchanges\n"), std::string::npos) << check.out;
    return;
  }
  EXPECT_EQ(out.back(),
            "droptune would rewrite \"" +
                (scenario.arguments.empty() ? std::string("DOOR.SYS") : scenario.arguments[0]) +
                "\" and exit with status 0");
  const std::vector<std::string> before = writtenLines(scenario.drop);
  const std::vector<std::string> after = writtenLines(converted.directory.read("DOOR.SYS"));
  ASSERT_EQ(after.size(), 52u);
  for (int k = 1; k <= 52; ++k) {
    const std::string prefix = "  line " + std::to_string(k) + ": ";
    std::optional<std::string> shown;
    for (const std::string& line : out) {
      if (line.rfind(prefix, 0) == 0) shown = line;
      // A run of missing lines written empty is one entry.
      int first = 0, last = 0;
      if (std::sscanf(line.c_str(), "  lines %d to %d:", &first, &last) == 2 && first <= k &&
          k <= last && line.find(": (none) -> \"\" (") != std::string::npos) {
        shown = line;
      }
    }
    const bool changed = k > static_cast<int>(before.size()) || before[k - 1] != after[k - 1];
    EXPECT_EQ(shown.has_value(), changed) << "line " << k << "\n" << check.out;
    if (shown && changed) {
      EXPECT_NE(shown->find(" -> " + CheckReport::quoted(after[k - 1])), std::string::npos)
          << *shown << " / " << after[k - 1];
    }
  }
}

TEST(CheckRunTest, PredictsDroptunesStatusAndEveryChangedLine) {
  const std::string rules = crlf({"20", "*", "GR", "41", "line 41", "x", "30", "LINE 30", "y"});
  const std::vector<Scenario> scenarios = {
      {"date on line 25", dropFile(), rules, {}},
      {"date on line 23", dropFile(23), rules, {}},
      {"date on line 27", dropFile(27), rules, {}},
      {"no date on lines 23 to 27", dropFile(0), rules, {}},
      {"Unix line ends", dropFile(25, 52, "\n"), crlf({"20", "*", "GR"}, "\n"), {}},
      {"Unix drop file, bare LF in a DOS rule file", dropFile(25, 52, "\n"), "20\r\n*\nGR\r\n", {}},
      {"60 lines", dropFile(25, 60), rules, {}},
      {"31 lines", dropFile(25, 31), rules, {}},
      {"path in small letters", dropFile(), rules, {"door.sys"}},
      {"24 lines, no date", dropFile(0, 24), rules, {}},
      {"rule for line 60", dropFile(), crlf({"20", "*", "GR", "60", "*", "X"}), {}},
      {"line number 40000", dropFile(), crlf({"40000", "*", "X"}), {}},
      {"no rule file", dropFile(), std::nullopt, {}},
      {"no drop file", "", rules, {}},
      {"no drop file at the path", dropFile(), rules, {"node7/DOOR.SYS"}},
      {"wildcard in the path", dropFile(), rules, {"DOOR.*"}},
      {"read-only drop file", dropFile(), rules, {}, fs::perms::owner_read},
  };
  for (const Scenario& scenario : scenarios) expectPrediction(scenario);
}

TEST(CheckRunTest, NeedsSharedSamplesEachPredictedToo) {
  const fs::path samples = fs::path(DROPTUNE_SOURCE_DIR) / ".." / "shared" / "samples" / "doorsys";
  if (!fs::is_directory(samples)) GTEST_SKIP() << "no shared samples beside the checkout";
  const std::string rules = crlf({"20", "*", "GR", "21", "*", "24", "36", "*", "Quill"});
  int seen = 0;
  for (const auto& folder : fs::directory_iterator(samples)) {
    if (!folder.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(folder.path())) {
      if (!file.is_regular_file()) continue;
      expectPrediction({file.path().string(), readFileBytes(file.path().string()), rules, {}});
      ++seen;
    }
  }
  EXPECT_GT(seen, 0);
}

TEST(CheckRunTest, WarnsOfTheMistakesThatPassInSilence) {
  struct Case {
    std::string name;
    std::vector<std::string> rules;
    std::string warning;  // "" for a rule file that should give none
    std::string drop = dropFile();
  };
  std::string lateDate = dropFile();
  lateDate.replace(lateDate.find("12/31/99"), 8, "renewed 12/31/99");
  const std::vector<Case> cases = {
      {"blank line between rules",
       {"20", "*", "GR", "", "21", "*", "24"},
       "rule 2: empty line number; a blank line between rules shifts every later group"},
      {"line number that is no number",
       {"twenty", "*", "GR"},
       "rule 1: line number \"twenty\" is not a number and reads as 0"},
      {"rule on line 0", {"0", "*", "GR"}, "rule 1: line 0 is no line of the drop file"},
      {"small letters on line 10",
       {"10", "line 10", "X"},
       "rule 1: line 10 keeps its small letters and a match text is read in capitals"},
      {"small letters on line 25",
       {"25", "renewed 12/31/99", "X"},
       "rule 1: line 25 keeps its small letters",
       lateDate},
      {"small letters on line 26 are upper-cased", {"26", "line 26", "X"}, ""},
      {"same line twice",
       {"21", "*", "24", "21", "*", "25"},
       "rule 1: its line 21 is set again by rule 2"},
      {"LF rule file with one CR LF line", {"20\n*\nGR\n21\n*\n24"}, ""},
      {"byte-order mark",
       {"\xEF\xBB\xBF"
        "20",
        "*", "GR"},
       "the rule file starts with a UTF-8 byte-order mark (bytes EF BB BF): droptune reads it "
       "as part of rule 1's line number, so rule 1 changes no line it names; save it as plain "
       "text"},
      {"last rule without its replacement",
       {"20", "*", "GR", "21", "*"},
       "rule 2: dropped: line 6, its replacement, is missing; droptune ignores a last rule of "
       "fewer than three lines"},
      {"last rule of one line",
       {"20", "*", "GR", "21"},
       "rule 2: dropped: lines 5 to 6, its match text and replacement, are missing"},
      {"replacement ending in a blank",
       {"20", "*", "GR "},
       "rule 1: the replacement \"GR \" ends in a blank, which droptune writes into the line"},
      {"match text ending in a blank",
       {"20", "NG ", "GR"},
       "rule 1: the match text \"NG \" ends in a blank, so it only matches a line that ends in "
       "one too"},
      {"clean", {"20", "*", "GR", "30", "line 30", "x", "23", "", "ABC"}, ""},
      {"clean, with a blank line at the end", {"20", "*", "GR", ""}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node node({c.name, c.drop, crlf(c.rules), {}});
    const ChildResult check = run(checkBinary(), node, {});
    EXPECT_EQ(check.exitStatus, 0);
    if (c.warning.empty()) {
      EXPECT_EQ(check.out.find("warning:"), std::string::npos) << check.out;
    } else {
      EXPECT_NE(check.out.find("  warning: " + c.warning), std::string::npos) << check.out;
    }
  }
}

// Saved by Notepad as "Unicode": one warning that says so, not one per
// garbled line.
TEST(CheckRunTest, AUtf16RuleFileGetsOneWarningThatSaysSo) {
  const auto utf16 = [](const std::string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
  };
  const struct {
    const char* name;
    std::string rules;
    const char* sign;
  } cases[] = {
      {"little-endian", utf16("20\r\n*\r\nGR\r\n21\r\n*\r\n24\r\n", false),
       "it starts with a UTF-16 byte-order mark"},
      {"big-endian", utf16("20\r\n*\r\nGR\r\n", true), "it starts with a UTF-16 byte-order mark"},
      {"without a mark", utf16("20\r\n*\r\nGR\r\n", false).substr(2),
       "it holds NUL bytes between its characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Node node({c.name, dropFile(), c.rules, {}});
    const ChildResult check = run(checkBinary(), node, {});
    EXPECT_NE(check.out.find("  warning: the rule file is UTF-16 (" + std::string(c.sign) +
                             "), which Notepad calls \"Unicode\": droptune reads single bytes, "
                             "so no rule in it works as written; save it as plain text"),
              std::string::npos)
        << check.out;
    std::size_t warnings = 0;
    for (std::size_t at = check.out.find("warning:"); at != std::string::npos;
         at = check.out.find("warning:", at + 1)) {
      ++warnings;
    }
    EXPECT_EQ(warnings, 1u) << check.out;
  }
}

// For a package hook or a script: a warning refuses the rule file, but only
// after the whole report; droptune's own failures keep their status.
TEST(CheckRunTest, StrictTurnsAWarningIntoStatus1) {
  const struct {
    const char* name;
    std::string drop;
    std::vector<std::string> rules;
    int status, strictStatus;
  } cases[] = {
      {"warning", dropFile(), {"20", "*", "GR "}, 0, 1},
      {"clean", dropFile(), {"20", "*", "GR"}, 0, 0},
      {"failure and a warning", dropFile(), {"20", "*", "GR ", "60", "*", "x"}, 9, 9},
      {"no drop file", "", {"20", "*", "GR "}, 53, 53},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Node node({c.name, c.drop, crlf(c.rules), {}});
    const ChildResult plain = run(checkBinary(), node, {});
    const ChildResult strict = run(checkBinary(), node, {"--strict"});
    EXPECT_EQ(plain.exitStatus, c.status);
    EXPECT_EQ(strict.exitStatus, c.strictStatus);
    if (c.strictStatus == 1) {
      EXPECT_EQ(strict.out, plain.out + "  --strict: 1 warning, so status 1\n");
    } else {
      EXPECT_EQ(strict.out, plain.out);
    }
  }
}

// droptune-door takes a node's folder; droptune and droptune-check do not.
TEST(CheckRunTest, AFolderGivenAsThePathIsNamedAsOne) {
  TempDirectory directory;
  fs::create_directory(fs::path(directory.path()) / "node1");
  directory.write("node1/DOOR.SYS", dropFile());
  directory.write("DOORSYS.CFG", "");
  // With a "/" the folder passes the existence check and its open fails.
  const struct {
    const char* path;
    int status;
  } cases[] = {{"node1", 53}, {"NODE1/", 75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ChildResult check = runProgram(checkBinary(), {directory.path(), {c.path}});
    EXPECT_EQ(check.exitStatus, c.status);
    const std::string given = c.path;
    const std::string inside = given + (given.back() == '/' ? "" : "/") + "DOOR.SYS";
    EXPECT_NE(check.out.find("  warning: \"" + given +
                             "\" is a folder; droptune wants the file in it (such as \"" + inside +
                             "\"): droptune-door takes the folder\n"),
              std::string::npos)
        << check.out;
  }
  const ChildResult file = runProgram(checkBinary(), {directory.path(), {"node2"}});
  EXPECT_EQ(file.exitStatus, 53);
  EXPECT_EQ(file.out.find("warning:"), std::string::npos) << file.out;
}

// A 31-line file's missing lines in one entry per run, not one each.
TEST(CheckRunTest, MissingLinesWrittenEmptyAreSummedUpInRuns) {
  const struct {
    const char* name;
    std::string drop;
    std::vector<std::string> expected;
  } cases[] = {
      {"31 lines",
       dropFile(25, 31),
       {"  lines 32 to 34: (none) -> \"\" (the file has no lines 32 to 34)",
        "  line 35: (none) -> \"SYSOP\" (the file has no line 35; rule 1)",
        "  lines 36 to 52: (none) -> \"\" (the file has no lines 36 to 52)"}},
      {"31 lines, date on line 23",
       dropFile(23, 31),
       {"  line 33: (none) -> \"LINE 31\" (realigned from line 31; upper-cased)",
        "  line 34: (none) -> \"\" (realigned from line 32; the file has no line 32)",
        "  line 35: (none) -> \"SYSOP\" (realigned from line 33; the file has no line 33; rule 1)",
        "  lines 36 to 52: (none) -> \"\" (realigned from lines 34 to 50; the file has no lines "
        "34 to 50)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Node node({c.name, c.drop, crlf({"35", "*", "sysop"}), {}});
    const ChildResult check = run(checkBinary(), node, {});
    for (const std::string& line : c.expected) {
      EXPECT_NE(check.out.find(line + "\n"), std::string::npos) << line << "\n" << check.out;
    }
  }
}

TEST(CheckRunTest, SaysWhatEachRuleDidAndWhy) {
  const Node node({"outcomes",
                   dropFile(23),
                   crlf({"20", "*", "GR", "30", "line 30", "x", "30", "LINE 29", "y", "", "a", "b",
                         "44", "*", "*", "9"}),
                   {}});
  const ChildResult check = run(checkBinary(), node, {});
  ASSERT_EQ(check.exitStatus, 0) << check.out;
  for (const std::string expected : {
           "  anchor: line 23 holds the first \"/\" of lines 23 to 27; it and the lines after it "
           "are realigned by 2 lines down, to line 25",
           "  rule 1 (lines 1 to 3): line number \"20\", match \"*\", replacement \"GR\"",
           "    line 20: replaced (\"*\" matches any line)",
           "    line 30: no match; the line holds \"LINE 28\"",
           "    no line number: the group changes nothing",
           "    line 44: replaced (\"*\" matches any line; the new text matches too)",
           "  line 16: an incomplete last group, ignored",
           "  line 20: \"line 20\" -> \"GR\" (rule 1)",
           "  line 25: \"line 25\" -> \"12/31/99\" (realigned from line 23)",
           "  line 30: \"line 30\" -> \"LINE 28\" (realigned from line 28; upper-cased)",
           "  line 44: \"line 44\" -> \"*\" (realigned from line 42; upper-cased; rule 5)",
       }) {
    EXPECT_NE(check.out.find(expected + "\n"), std::string::npos) << expected << "\n" << check.out;
  }
}

// Most files droptune cannot load are read in a format their writer did not
// mean: a CR at the end of a Unix file makes it one DOS line.
TEST(CheckRunTest, SaysTheFormatAndLinesOfAFileItCannotLoad) {
  struct Case {
    std::string name;
    std::string drop;
    std::string format;
    std::string lines;
  };
  const std::vector<Case> cases = {
      {"23 Unix lines and a CR", dropFile(0, 23, "\n") + "\r", "DOS line ends (CR LF or CR)",
       "24 lines"},
      {"24 Unix lines", dropFile(0, 24, "\n"), "Unix line ends (LF)", "24 lines"},
      {"24 DOS lines", dropFile(0, 24), "DOS line ends (CR LF or CR)", "24 lines"},
      {"Ctrl-Z first", "\x1a" + dropFile(), "DOS line ends (CR LF or CR)", "no line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node node({c.name, c.drop, "", {}});
    const ChildResult check = run(checkBinary(), node, {});
    EXPECT_EQ(check.exitStatus, 62);
    EXPECT_NE(check.out.find("drop file \"DOOR.SYS\"\n  " + c.format + "\n  " + c.lines + "\n"),
              std::string::npos)
        << check.out;
  }
}

// A realignment moves the last line written as far as the anchor: the lines
// named as left out are those droptune's result lacks.
TEST(CheckRunTest, NamesTheFileLinesThatAreLeftOut) {
  struct Case {
    int dateLine;
    int lines;
    int firstLeftOut;  // past `lines` for none
  };
  for (const Case c :
       {Case{25, 60, 53}, Case{23, 52, 51}, Case{27, 56, 55}, Case{27, 54, 55}, Case{0, 53, 53}}) {
    SCOPED_TRACE("date on line " + std::to_string(c.dateLine) + " of " + std::to_string(c.lines));
    const Scenario scenario{"left out", dropFile(c.dateLine, c.lines), "", {}};
    const Node checked(scenario);
    const Node converted(scenario);
    const ChildResult check = run(checkBinary(), checked, {});
    ASSERT_EQ(run(droptuneBinary(), converted, {}).exitStatus, 0);
    const std::string result = converted.directory.read("DOOR.SYS");
    for (int k = 45; k <= c.lines; ++k) {
      EXPECT_EQ(result.find("LINE " + std::to_string(k) + "\r\n") == std::string::npos,
                k >= c.firstLeftOut)
          << "line " << k;
    }
    const std::size_t named = check.out.find(": not written");
    if (c.firstLeftOut > c.lines) {
      EXPECT_EQ(named, std::string::npos) << check.out;
    } else {
      EXPECT_NE(check.out.find("\n  " + CheckReport::lineRange(c.firstLeftOut, c.lines) +
                               ": not written"),
                std::string::npos)
          << check.out;
    }
  }
}

// Every rule is reported, so a long rule file gives a long report: it is
// written as it goes, not held whole (a sanitizer's shadow memory needs more
// address space than any limit here).
TEST(CheckRunTest, AReportOfManyRulesIsWrittenAsItGoes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space limit does not fit a sanitized build";
#endif
  constexpr int kRules = 100000;
  std::string rules;
  for (int rule = 1; rule <= kRules; ++rule) {
    rules += std::to_string(20 + rule % 10) + "\n*\nX" + std::to_string(rule) + "\n";
  }
  const Node node({"many rules", dropFile(), rules, {}});
  ChildOptions options;
  options.directory = node.directory.path();
  options.addressSpaceLimit = 48L << 20;  // the whole report takes twice that
  const ChildResult check = runProgram(checkBinary(), options);
  EXPECT_EQ(check.exitStatus, 0) << check.err;
  EXPECT_NE(check.out.find("\n  rule 100000 (lines 299998 to 300000): line number \"20\""),
            std::string::npos);
  EXPECT_TRUE(
      check.out.ends_with("\ndroptune would rewrite \"DOOR.SYS\" and exit with status 0\n"));
}

TEST(CheckRunTest, UsageErrorsAndPathsOfSeveralWords) {
  const Node node({"words", dropFile(), crlf({"20", "*", "GR"}), {}});
  node.directory.write("MY DOOR.SYS", dropFile());
  const ChildResult joined = run(checkBinary(), node, {"MY", "DOOR.SYS"});
  EXPECT_EQ(joined.exitStatus, 0);
  EXPECT_NE(joined.out.find("drop file \"MY DOOR.SYS\""), std::string::npos) << joined.out;
  const ChildResult other = run(checkBinary(), node, {"--rules", "none.cfg"});
  EXPECT_EQ(other.exitStatus, 53);
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--rules"}, {"--colour"}, {"-x"}}) {
    const ChildResult result = run(checkBinary(), node, arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(result.err.starts_with("droptune-check: ")) << result.err;
  }
}

// The check takes droptune's own lock: a drop file another process holds
// locked past droptune's wait is droptune's 70, and the check says so. A
// lock for reading keeps droptune's writer out, so it keeps the check out.
TEST(CheckRunTest, ADropFileLockedElsewhereIsPredictedAsDroptunesStatus) {
  const Scenario scenario{"locked", dropFile(), crlf({"20", "*", "GR"}), {}};
  const struct {
    const char* what;
    std::function<bool(int)> take;
  } holders[] = {
      {"flock", [](int fd) { return ::flock(fd, LOCK_EX) == 0; }},
      {"a read lock (lockf's kind)",
       [](int fd) {
         struct flock shared {};
         shared.l_type = F_RDLCK;
         shared.l_whence = SEEK_SET;
         return ::fcntl(fd, F_SETLK, &shared) == 0;
       }},
  };
  for (const auto& holder : holders) {
    SCOPED_TRACE(holder.what);
    const Node checked(scenario);
    const Node converted(scenario);
    for (const Node* node : {&checked, &converted}) {
      const int held = ::open((node->directory.path() + "/DOOR.SYS").c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(held, 0);
      ASSERT_TRUE(holder.take(held));
      const ChildResult result =
          run(node == &checked ? checkBinary() : droptuneBinary(), *node, {});
      EXPECT_EQ(result.exitStatus, 70) << result.out;
      if (node == &checked) {
        EXPECT_NE(result.out.find("droptune would stop with error 70"), std::string::npos)
            << result.out;
      }
      // Both name the holder alike: this test's process.
      EXPECT_NE((result.out + result.err).find("(held by process " + std::to_string(::getpid())),
                std::string::npos)
          << result.out << result.err;
      ::close(held);
    }
    EXPECT_EQ(checked.directory.read("DOOR.SYS"), scenario.drop);
  }
}

// Watchers of the drop file see it read and closed, never closed after a
// write: the check opens it for reading only.
TEST(CheckRunTest, OpensTheDropFileForReadingOnly) {
  const Node node({"watched", dropFile(), crlf({"20", "*", "GR"}), {}});
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (node.directory.path() + "/DOOR.SYS").c_str(),
                                IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY),
            0);
  const ChildResult check = run(checkBinary(), node, {});
  EXPECT_EQ(check.exitStatus, 0) << check.out;
  alignas(inotify_event) char buffer[4096];
  std::uint32_t seen = 0;
  for (;;) {
    const ssize_t got = ::read(watch, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      seen |= event->mask;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  EXPECT_TRUE(seen & IN_CLOSE_NOWRITE) << "the check reads it";
  EXPECT_FALSE(seen & IN_CLOSE_WRITE);
  EXPECT_FALSE(seen & IN_MODIFY);
}

TEST(CheckRunTest, OnATerminalWarningsShowInColourAndTheScreenStaysAsItWas) {
  if (!TmuxScreen::available()) GTEST_SKIP() << "tmux is not available";
  const Node node({"terminal", dropFile(), crlf({"0", "*", "X"}), {}});
  const TmuxScreen screen = TmuxScreen::run(
      "cd \"$RUN_DIRECTORY\" && echo before && \"$CHECK\"", 80, 60, std::chrono::seconds(20),
      {{"RUN_DIRECTORY", node.directory.path()}, {"CHECK", checkBinary()}});
  ASSERT_TRUE(screen.finished());
  EXPECT_EQ(screen.rowText(1).substr(0, 6), "before");  // not cleared
  EXPECT_EQ(screen.rowText(2).substr(0, 20), "drop file \"DOOR.SYS\"");
  EXPECT_TRUE(screen.cell(2, 1).bold);
  int warningRow = 0;
  for (int row = 1; row <= 60 && warningRow == 0; ++row) {
    if (screen.rowText(row).rfind("  warning:", 0) == 0) warningRow = row;
  }
  ASSERT_NE(warningRow, 0);
  EXPECT_EQ(screen.cell(warningRow, 3).foreground, 3);  // yellow
  EXPECT_TRUE(screen.cursorVisible());
}

}  // namespace
}  // namespace droptune
