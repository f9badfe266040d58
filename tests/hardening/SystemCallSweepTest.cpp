// The built program under strace, with one system call of a whole run made
// to fail: every occurrence of every call the program makes once it runs,
// interrupted (EINTR) or refused with an input/output error (EIO). An
// interrupted call is retried, so the run gives exactly the clean run's
// result. A refused one ends in success or in one report, with the drop file
// old or wholly new, no temporary file left and a hard link still the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <set>

#include "base/ErrorPlace.h"
#include "support/ChildProcess.h"
#include "support/DropFileText.h"
#include "support/ReportText.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

using namespace droptune::testing;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Calls the kernel never interrupts and the program cannot do without.
const std::set<std::string> kNeverInterrupted = {
    "brk",        "mmap",  "munmap",        "mprotect", "mremap", "madvise",
    "exit_group", "futex", "clock_gettime", "getpid",   "gettid", "rt_sigreturn"};

const std::string kRules = "20\r\n*\r\nGR\r\n1\r\n*\r\nswept\r\n";

struct Call {
  std::string name;
  int occurrence;  // 1-based, counted as strace counts for `when=`
};

struct Scenario {
  const char* name;
  bool linked;    // a second hard link: rewritten in place
  bool terminal;  // drawn on a pseudo-terminal
};

// What the test lists show: the scenario's name, the same in every build (the
// raw bytes of the struct hold a pointer, which gave ctest new names each time).
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

struct Node {
  TempDirectory directory;
  bool linked;
  bool terminal;

  explicit Node(const Scenario& scenario) : linked(scenario.linked), terminal(scenario.terminal) {
    directory.write("DOOR.SYS", joinLines(gapLines()));
    directory.write("DOORSYS.CFG", kRules);
    ::chmod(directory.file("DOOR.SYS").c_str(), 0640);
    if (linked) ::link(directory.file("DOOR.SYS").c_str(), directory.file("LINK.SYS").c_str());
  }

  ChildResult run(const std::vector<std::string>& strace) const {
    return runDroptune({.directory = directory.path(), .terminal = terminal, .wrapper = strace});
  }

  bool stillLinked() const {
    struct stat a {};
    struct stat b {};
    return !linked || (::stat(directory.file("DOOR.SYS").c_str(), &a) == 0 &&
                       ::stat(directory.file("LINK.SYS").c_str(), &b) == 0 && a.st_ino == b.st_ino);
  }
};

bool straceWorks() {
  // `true` is given the binary as its argument and ignores it.
  return runDroptune({.wrapper = {"strace", "-qq", "-o", "/dev/null", "true"}}).exitStatus == 0;
}

// The calls of a clean run from the program's first own call on (the look
// at its standard descriptors), each with its occurrence number.
std::vector<Call> callsOfACleanRun(const std::string& trace) {
  std::ifstream in(trace);
  const std::regex call(R"(^([a-z_0-9]+)\()");
  std::map<std::string, int> seen;
  std::vector<Call> calls;
  bool started = false;
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, call)) continue;
    const std::string name = match[1];
    const int occurrence = ++seen[name];
    started = started || name == "poll";
    if (started && !kNeverInterrupted.count(name)) calls.push_back({name, occurrence});
  }
  return calls;
}

struct Report {
  int number = -1;
  int place = -1;
};

Report reportOf(const std::string& err) {
  const auto report = parseReport(err);
  if (!report) return {};
  return {report->number, report->place};
}

// The place of the report drawn on a terminal: " at pgm-ctr:", then its
// number after whatever blanks and escape sequences a frame sends between.
int placeOn(const std::string& terminal) {
  const std::regex drawn(R"(at pgm-ctr:(?:\x1b\[[0-9;]*[A-Za-z]| )*(\d+))");
  std::smatch match;
  return std::regex_search(terminal, match, drawn) ? std::stoi(match[1]) : -1;
}

class SystemCallSweepTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(SystemCallSweepTest, EveryCallInterruptedOrRefusedOnce) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizer runtime's own calls are not made to be interrupted";
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace here";
  const std::string before = joinLines(gapLines());

  Node probe(GetParam());
  const std::string trace = probe.directory.path() + ".trace";
  const ChildResult clean = probe.run({"strace", "-qq", "-o", trace});
  ASSERT_EQ(clean.exitStatus, 0) << clean.err;
  const std::string after = probe.directory.read("DOOR.SYS");
  ASSERT_NE(after, before);
  const auto names = probe.directory.names();
  const std::vector<Call> calls = callsOfACleanRun(trace);
  ::unlink(trace.c_str());
  ASSERT_GT(calls.size(), 20u);

  // One injected run: "" when sound, else what went wrong.
  const auto fault = [&](const Call& call, const std::string& error) -> std::string {
    Node node(GetParam());
    const ChildResult result = node.run(
        {"strace", "-qq", "-o", "/dev/null", "-e", "trace=" + call.name, "-e",
         "inject=" + call.name + ":error=" + error + ":when=" + std::to_string(call.occurrence)});
    const std::string now = node.directory.read("DOOR.SYS");
    const bool tidy = node.directory.names() == names && node.stillLinked();
    bool sound = false;
    if (error == "EINTR") {
      sound = result.exitStatus == 0 && result.err.empty() && result.out == clean.out &&
              result.terminal == clean.terminal && now == after;
    } else if (result.exitStatus == 0) {
      sound = now == after;
    } else {
      const bool missing =
          result.exitStatus == 53 && (result.err.starts_with("Can't find ") ||
                                      result.terminal.find("Can't find ") != std::string::npos);
      // On a terminal the report is drawn there, its place among the cells.
      const Report report = GetParam().terminal
                                ? Report{result.exitStatus, placeOn(result.terminal)}
                                : reportOf(result.err);
      // Only the flush of the directory comes after the new file is in place.
      const bool late = report.place == static_cast<int>(ErrorPlace::kReplaceFlushDirectory);
      sound = now == (late ? after : before) && (missing || report.number == result.exitStatus);
    }
    if (tidy && sound) return "";
    return call.name + " #" + std::to_string(call.occurrence) + " " + error + ": status " +
           std::to_string(result.exitStatus) + " " + result.err +
           (now == before  ? " old"
            : now == after ? " new"
                           : " torn") +
           (tidy ? "" : " untidy") + (result.out == clean.out ? "" : " (standard output differs)") +
           (result.terminal == clean.terminal ? "" : " (the terminal differs)");
  };
  std::vector<std::pair<Call, std::string>> jobs;
  for (const Call& call : calls) {
    for (const char* error : {"EINTR", "EIO"}) jobs.emplace_back(call, error);
  }
  // A few runs at once: each has a directory of its own.
  constexpr std::size_t kAtOnce = 4;
  std::vector<std::string> faults;
  for (std::size_t first = 0; first < jobs.size(); first += kAtOnce) {
    std::vector<std::future<std::string>> running;
    for (std::size_t i = first; i < std::min(first + kAtOnce, jobs.size()); ++i) {
      running.push_back(std::async(std::launch::async, fault, jobs[i].first, jobs[i].second));
    }
    for (auto& run : running) {
      if (std::string found = run.get(); !found.empty()) faults.push_back(found);
    }
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
  RecordProperty("calls", static_cast<int>(calls.size()));
}

// The directory the drop file lies in is opened before anything is
// written: any refusal of that open (no room, quota, read-only, no
// descriptor or memory left) is reported with the drop file as it was, never
// after the rename with the new file already in place.
TEST(DirectoryOpenTest, ARefusedDirectoryOpenLeavesTheDropFileAsItWas) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer runtime's own calls are not made to be refused";
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace here";
  const std::string before = joinLines(gapLines());
  Node probe({"probe", false, false});
  const std::string trace = probe.directory.path() + ".trace";
  ASSERT_EQ(probe.run({"strace", "-qq", "-e", "trace=openat", "-o", trace}).exitStatus, 0);
  // The occurrence of the directory's open among the openat calls.
  int occurrence = 0;
  {
    std::ifstream in(trace);
    int seen = 0;
    for (std::string line; std::getline(in, line) && occurrence == 0;) {
      if (!line.starts_with("openat(")) continue;
      ++seen;
      if (line.find("O_DIRECTORY") != std::string::npos) occurrence = seen;
    }
  }
  ::unlink(trace.c_str());
  ASSERT_GT(occurrence, 0);
  for (const char* refusal : {"ENOSPC", "EDQUOT", "EROFS", "EMFILE", "ENFILE", "ENOMEM"}) {
    SCOPED_TRACE(refusal);
    Node node({"refused", false, false});
    const auto names = node.directory.names();
    const ChildResult result = node.run(
        {"strace", "-qq", "-o", "/dev/null", "-e", "trace=openat", "-e",
         std::string("inject=openat:error=") + refusal + ":when=" + std::to_string(occurrence)});
    EXPECT_NE(result.exitStatus, 0);
    const Report report = reportOf(result.err);
    EXPECT_EQ(report.number, result.exitStatus) << result.err;
    EXPECT_EQ(report.place, static_cast<int>(ErrorPlace::kReaderOpenDropFile)) << result.err;
    EXPECT_EQ(node.directory.read("DOOR.SYS"), before);
    EXPECT_EQ(node.directory.names(), names);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, SystemCallSweepTest,
                         ::testing::Values(Scenario{"TemporaryFile", false, false},
                                           Scenario{"InPlace", true, false},
                                           Scenario{"OnATerminal", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace droptune
