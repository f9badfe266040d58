// Every file-system call of a whole run on the in-memory file system, made to
// fail in turn with each refusal the host can give for it. Each run must end
// in one report with the injected number (or, when the fault hits the
// existence check, the missing-file message), with no file left open, no
// temporary file left behind, and the drop file as it was or completely
// rewritten.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/ErrorNumber.h"
#include "support/DropFileText.h"
#include "support/InMemoryRun.h"
#include "support/ReportText.h"

namespace droptune {
namespace {

using namespace droptune::testing;

// The refusals the host can report for each kind of call, as its errno values
// map onto the program's numbers.
std::vector<int> refusalsOf(Op op) {
  using namespace droptune::error;
  if (op == Op::kOpenForReading || op == Op::kOpenToRewrite || op == Op::kOpenDirectory) {
    return {kFileNotFound,      kPathNotFound,   kAccessDenied, kTooManyFiles, kOutOfMemory,
            kDeviceUnavailable, kWriteProtected, kDiskNotReady, kMediaError,   kDeviceIo};
  }
  if (op == Op::kCreateExclusive || op == Op::kCreateFile) {
    return {kPathNotFound, kAccessDenied, kWriteProtected, kTooManyFiles, kDiskFull, kMediaError};
  }
  if (op == Op::kReadAt) return {kMediaError, kDiskNotReady, kBadHandle, kDeviceIo};
  if (op == Op::kWrite || op == Op::kWriteAt) {
    return {kDiskFull, kMediaError, kDiskNotReady, kWriteProtected, kBadHandle};
  }
  if (op == Op::kSetLength || op == Op::kReserve) {
    return {kWriteProtected, kMediaError, kDiskFull, kBadHandle};
  }
  if (op == Op::kFlush || op == Op::kClose) return {kMediaError, kDiskFull, kBadHandle};
  if (op == Op::kCopyAttributes) return {kAccessDenied, kWriteProtected};
  if (op == Op::kCopyAccess) return {kAccessDenied, kMediaError, kDiskFull};
  if (op == Op::kCreateUnnamed || op == Op::kGiveName) {
    return {kAccessDenied, kWriteProtected, kPathNotFound, kDiskFull, kMediaError};
  }
  if (op == Op::kFlushDirectory) return {kMediaError, kDiskNotReady, kBadHandle};
  if (op == Op::kTryLock) return {kWriteProtected, kBadHandle, kOutOfMemory};
  if (op == Op::kStatusOf) return {kBadHandle, kMediaError};
  if (op == Op::kRename)
    return {kAccessDenied, kWriteProtected, kAcrossDevices, kDiskFull, kMediaError};
  if (op == Op::kRemove) return {kAccessDenied, kWriteProtected, kMediaError};
  // status, entryStatus, readLink, listDirectory
  return {kFileNotFound, kPathNotFound, kAccessDenied, kMediaError, kDiskNotReady};
}

// A fault the run may get over without a report: a failing lookup falls back
// to the name as spelled, a failing close of a file that was only read loses
// nothing, a name found gone after the lock is looked up again (and found
// gone before the write, it ends the run with 70), and a directory refusing
// the temporary file is rewritten in place.
bool mayBeGotOver(Op op, int error) {
  if (op == Op::kStatus || op == Op::kListDirectory || op == Op::kClose) return true;
  // What a killed run left stays where it cannot be removed.
  if (op == Op::kRemoveLeftovers) return true;
  if (op == Op::kEntryStatus) return error == error::kFileNotFound;
  // An owner, access list or attribute that a new file cannot have:
  // rewritten in place instead.
  if (op == Op::kCopyAttributes || op == Op::kCopyAccess) return error == error::kAccessDenied;
  // No unnamed files here: a named temporary file instead.
  if (op == Op::kCreateUnnamed) return true;
  if (op == Op::kCreateExclusive) {
    return error == error::kAccessDenied || error == error::kWriteProtected;
  }
  return false;
}

// A call made after the new file is in place: its failure is reported, and
// the drop file is the new one.
bool afterCommit(Op op) { return op == Op::kFlushDirectory; }

struct Scenario {
  const char* name;
  bool inPlace;  // the directory refuses new files
  std::string tail;
  std::string dropPath;  // where the drop file is read through
  std::function<void(MemoryFileSystem&)> setUp;
};

const std::string kDrop = joinLines(gapLines());
// Rules that read in more than one block and change two lines.
const std::string kRules =
    "7\r\nl7\r\nSeven\r\n30\r\n*\r\nthirty\r\n" + std::string(120, ' ') + "\r\n\r\n\r\n";

// Names the scenario in the test's output.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

std::vector<Scenario> scenarios() {
  return {
      {"PlainNode", false, "", "DOOR.SYS",
       [](MemoryFileSystem& files) {
         files.addFile("DOOR.SYS", kDrop, 0640);
         files.addFile("DOORSYS.CFG", kRules);
       }},
      {"PathInOtherCase", false, "  node1/door.sys", "Node1/DOOR.SYS",
       [](MemoryFileSystem& files) {
         files.addDirectory("Node1");
         files.addFile("Node1/DOOR.SYS", kDrop);
         files.addFile("DOORSYS.CFG", kRules);
       }},
      {"ReadOnlyDirectory", true, "", "DOOR.SYS",
       [](MemoryFileSystem& files) {
         files.addFile("DOOR.SYS", kDrop);
         files.addFile("DOORSYS.CFG", kRules);
         files.setReadOnlyDirectory("");
       }},
      {"LinkedDropFile", false, "", "DOOR.SYS",
       [](MemoryFileSystem& files) {
         files.addDirectory("real");
         files.addFile("real/DOOR.SYS", kDrop);
         files.addLink("DOOR.SYS", "real/DOOR.SYS");
         files.addFile("DOORSYS.CFG", kRules);
       }},
  };
}

// A clean run of the scenario: its calls, the files it leaves, its result.
struct Probe {
  std::vector<Call> calls;
  std::vector<std::string> names;
  std::string rewritten;
  int firstOpen = 0;  // call number of the first open; the existence check lies before it
};

Probe probe(const Scenario& scenario) {
  InMemoryRun run;
  scenario.setUp(run.files);
  run.display.setAttached(false);
  EXPECT_EQ(run.run(scenario.tail), 0) << run.errors.bytes();
  Probe result{run.files.history(), run.files.files(), run.files.contents(scenario.dropPath), 0};
  for (std::size_t i = 0; i < result.calls.size() && result.firstOpen == 0; ++i) {
    const Op op = result.calls[i].op;
    if (op == Op::kOpenDirectory || op == Op::kOpenForReading) {
      result.firstOpen = static_cast<int>(i) + 1;
    }
  }
  EXPECT_NE(result.rewritten, kDrop);
  return result;
}

// The file a run on this scenario names: the path as typed, without the
// blanks before it.
std::string dropName(const Scenario& scenario) {
  const auto first = scenario.tail.find_first_not_of(' ');
  return first == std::string::npos ? "DOOR.SYS" : scenario.tail.substr(first);
}

struct Fault {
  int call;
  Op kind;
  int error;     // what the file system reports
  int expected;  // the number the report must carry
  bool shortWrite;
};

void expectOneCleanEnd(const Scenario& scenario, const Probe& clean, const Fault& fault) {
  SCOPED_TRACE(
      "call " + std::to_string(fault.call) + " " + std::string(opName(fault.kind)) +
      (fault.shortWrite ? " takes no bytes" : " fails with " + std::to_string(fault.error)));
  InMemoryRun run;
  scenario.setUp(run.files);
  run.display.setAttached(false);
  if (fault.shortWrite) {
    run.files.shortWriteOnCall(fault.call, 0);
  } else {
    run.files.failCall(fault.call, fault.error);
  }
  const int status = run.run(scenario.tail);
  const std::string& said = run.errors.bytes();
  const std::string now = run.files.contents(scenario.dropPath);
  EXPECT_EQ(run.files.openCount(), 0);
  // The drop file and its directory, held by the lock, and one more.
  EXPECT_LE(run.files.maxOpenAtOnce(), 3);
  EXPECT_EQ(run.files.files(), clean.names);
  const bool gotOver = !fault.shortWrite && mayBeGotOver(fault.kind, fault.error);
  if (status == 0) {
    EXPECT_TRUE(gotOver) << "the fault went unreported";
    EXPECT_EQ(now, clean.rewritten);
    EXPECT_EQ(said, "");
    return;
  }
  EXPECT_EQ(now, afterCommit(fault.kind) ? clean.rewritten : kDrop);
  if (said.starts_with("Can't find DOOR.SYS in ")) {
    EXPECT_EQ(status, error::kFileNotFound);
    EXPECT_LT(fault.call, clean.firstOpen) << "missing-file message after the check";
    return;
  }
  const auto report = parseReport(said);
  ASSERT_TRUE(report) << "the report and its cause: " << said;
  EXPECT_EQ(report->number, status);
  // A file-system fault always concerns a file, and its cause has words.
  EXPECT_TRUE(report->cause.starts_with(dropName(scenario) + ": ") ||
              report->cause.starts_with("DOORSYS.CFG: "))
      << report->cause;
  EXPECT_EQ(report->cause.find("error " + std::to_string(status)), std::string::npos)
      << report->cause;
  if (!gotOver) {
    EXPECT_EQ(status, fault.expected);
  }
}

class FaultInjectionTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultInjectionTest, EveryCallFailingWithEachRefusalEndsInOneCleanReport) {
  const Scenario& scenario = GetParam();
  const Probe clean = probe(scenario);
  for (int call = 1; call <= static_cast<int>(clean.calls.size()); ++call) {
    const Op kind = clean.calls[call - 1].op;
    for (int error : refusalsOf(kind)) {
      expectOneCleanEnd(scenario, clean, {call, kind, error, error, false});
    }
    if (kind == Op::kWrite || kind == Op::kWriteAt)
      expectOneCleanEnd(scenario, clean, {call, kind, 0, error::kDiskFull, true});
  }
}

// A disk that stops answering at some call and refuses everything after it,
// the clean-up included. Where the new content goes to a temporary file, the
// drop file itself is not touched before the rename, so it survives. The new
// file has no name until just before the rename, so nothing is left of it
// unless the disk dies in that moment, when removing it is refused too. (An
// in-place rewrite cannot survive this: its only copy of the old bytes is in
// memory.)
class DyingDiskTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(DyingDiskTest, ADiskThatStopsAnsweringNeverCostsTheDropFile) {
  const Scenario& scenario = GetParam();
  const Probe clean = probe(scenario);
  const int calls = static_cast<int>(clean.calls.size());
  const auto numberOf = [&](Op op) {
    for (int call = 1; call <= calls; ++call) {
      if (clean.calls[call - 1].op == op) return call;
    }
    return 0;
  };
  const int named = numberOf(Op::kGiveName);
  const int renamed = numberOf(Op::kRename);
  ASSERT_GT(named, 0);
  for (int error : {error::kMediaError, error::kDiskNotReady}) {
    for (int from = 1; from <= calls; ++from) {
      SCOPED_TRACE("every call from " + std::to_string(from) + " fails with " +
                   std::to_string(error));
      InMemoryRun run;
      scenario.setUp(run.files);
      run.display.setAttached(false);
      for (int call = from; call <= calls + 20; ++call) run.files.failCall(call, error);
      const int status = run.run(scenario.tail);
      const std::string now = run.files.contents(scenario.dropPath);
      const bool late = from > renamed;
      EXPECT_TRUE(now == kDrop || ((status == 0 || late) && now == clean.rewritten));
      EXPECT_EQ(run.files.openCount(), 0);
      if (from <= named || from > renamed) {
        EXPECT_EQ(run.files.files(), clean.names);
      }
      const std::string& said = run.errors.bytes();
      // Only the close of the drop file's lock comes after the last step
      // that can fail the run; it was only read.
      if (status == 0 && said.empty()) continue;
      EXPECT_TRUE(said.starts_with("Can't find DOOR.SYS in ") ? said.find('\n') == said.size() - 1
                                                              : parseReport(said).has_value())
          << "one message, or the report and its cause: " << said;
    }
  }
}

std::vector<Scenario> temporaryFileScenarios() {
  auto all = scenarios();
  std::erase_if(all, [](const Scenario& s) { return s.inPlace; });
  return all;
}

const auto kScenarioName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Runs, FaultInjectionTest, ::testing::ValuesIn(scenarios()), kScenarioName);
INSTANTIATE_TEST_SUITE_P(Runs, DyingDiskTest, ::testing::ValuesIn(temporaryFileScenarios()),
                         kScenarioName);

}  // namespace
}  // namespace droptune
