#include "conversion/RunSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/Cp437.h"
#include "base/ErrorNumber.h"
#include "conversion/RunObserver.h"
#include "support/DropFileText.h"
#include "support/InMemoryRun.h"
#include "support/ReportText.h"

namespace droptune {
namespace {

using namespace droptune::testing;

struct RunSequenceTest : ::testing::Test {
  InMemoryRun run;
  const std::string drop = joinLines(gapLines());

  void node(const std::string& dropPath = "DOOR.SYS") {
    run.files.addFile(dropPath, drop);
    run.files.addFile("DOORSYS.CFG", "");
  }
};

TEST_F(RunSequenceTest, RewritesTheDropFileAndEndsWithDone) {
  node();
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.files.contents("DOOR.SYS"), rewrittenWithoutRules(gapLines()));
  EXPECT_EQ(run.display.rowText(19).substr(35, 8), "\xB0 DONE \xB2");
  EXPECT_EQ(run.display.cursorRow(), 20);
  EXPECT_EQ(run.display.cursorColumn(), 1);
  EXPECT_TRUE(run.display.cursorVisible());
  EXPECT_EQ(run.console.bytes().size(), 2187u);
  EXPECT_EQ(run.errors.bytes(), "");
  // The drop file and its directory, held by the lock, and one more.
  EXPECT_LE(run.files.maxOpenAtOnce(), 3);
  EXPECT_EQ(run.files.openCount(), 0);
}

TEST_F(RunSequenceTest, TakesThePathFromTheTailWithoutLeadingBlanks) {
  run.files.addDirectory("Node1");
  node("Node1/DOOR.SYS");
  EXPECT_EQ(run.run("   node1/door.sys"), 0);
  EXPECT_EQ(run.files.contents("Node1/DOOR.SYS"), rewrittenWithoutRules(gapLines()));
  EXPECT_EQ(run.files.files(), (std::vector<std::string>{"DOORSYS.CFG", "Node1/DOOR.SYS"}));
}

TEST_F(RunSequenceTest, MissingDropFileShowsTheMessageAndEndsWith53) {
  struct Case {
    std::string tail;
    std::string message;
  } cases[] = {
      {"", "Can't find DOOR.SYS in this Directory... Terminating.."},
      {"  nodes/DOOR.SYS", "Can't find DOOR.SYS in nodes/DOOR.SYS... Terminating.."},
      {"DOOR.SYS ", "Can't find DOOR.SYS in DOOR.SYS ... Terminating.."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    InMemoryRun fresh;
    if (c.tail == "DOOR.SYS ") fresh.files.addFile("DOOR.SYS", drop);
    fresh.files.addFile("DOORSYS.CFG", "");
    EXPECT_EQ(fresh.run(c.tail), error::kFileNotFound);
    EXPECT_EQ(fresh.display.rowText(19).substr(4, 23), "Can't find DOOR.SYS in ");
    EXPECT_EQ(fresh.errors.bytes(), "");
    for (const Op op : {Op::kOpenForReading, Op::kOpenDirectory, Op::kOpenToRewrite,
                        Op::kCreateFile, Op::kCreateExclusive, Op::kCreateUnnamed}) {
      EXPECT_EQ(fresh.files.count(op), 0) << opName(op);
    }
  }
}

TEST_F(RunSequenceTest, WithoutATerminalReportsGoToStandardError) {
  run.display.setAttached(false);
  EXPECT_EQ(run.run(), 53);
  EXPECT_EQ(run.errors.bytes(), "Can't find DOOR.SYS in this Directory... Terminating..\n");

  const struct {
    const char* path;
    const char* shown;
  } paths[] = {
      // clang-format off
      {"x\x1b[2J\ny", "x?[2J?y"},                      // C0 controls
      {"\x9b" "2J\x7f", "?2J?"},                        // C1 as a byte, DEL
      {"\xc2\x9b" "2J\xc2\x85", "?2J?"},                // C1 in UTF-8: one "?" each
      {"caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80"},
      {"\xc2\xa0\xdf\xbf", "\xc2\xa0\xdf\xbf"},             // just past C1, last of two bytes
      {"\xc0\xaf.\xe0\x80\xaf", "??.???"},              // overlong forms
      {"\xed\xa0\x80\xf4\x90\x80\x80", "???????"},      // a surrogate, past U+10FFFF
      {"a\xe2\x82", "a??"},                             // cut short at the end
      {"\x84\xff\x80", "???"},                          // CP437 and stray bytes
      // clang-format on
  };
  for (const auto& p : paths) {
    SCOPED_TRACE(p.path);
    InMemoryRun injected;
    injected.display.setAttached(false);
    EXPECT_EQ(injected.run(p.path), 53);
    EXPECT_EQ(injected.errors.bytes(),
              std::string("Can't find DOOR.SYS in ") + p.shown + "... Terminating..\n");
  }

  InMemoryRun missingRules;
  missingRules.display.setAttached(false);
  missingRules.files.addFile("DOOR.SYS", drop);
  EXPECT_EQ(missingRules.run(), error::kFileNotFound);
  EXPECT_EQ(missingRules.errors.bytes(),
            reportText(53, ErrorPlace::kReaderOpen, "DOORSYS.CFG: no such file"));
  EXPECT_EQ(missingRules.files.contents("DOOR.SYS"), drop);
}

// Without a terminal the report is followed by its cause in plain words,
// naming the file (as typed) and the rule where there is one.
TEST_F(RunSequenceTest, EachKindOfFailureSaysWhatFailed) {
  const std::string gap = joinLines(gapLines());
  const std::string tail = " node1/door.sys";
  const std::string longLine = std::string(kMaxLineLength + 1, 'x');
  struct Case {
    const char* what;
    std::string drop;
    std::string rules;  // "-" for none
    std::string tail;
    std::function<void(MemoryFileSystem&)> fault;
    std::string cause;
  } cases[] = {
      // clang-format off
      {"no rule file", gap, "-", tail, {}, "DOORSYS.CFG: no such file"},
      {"no date and too few lines", joinLines(numberedLines(24)), "", tail, {},
       "node1/door.sys: fewer than 25 lines and no date on lines 23 to 27"},
      {"line number not a line", gap, "5\r\n*\r\nx\r\n\r\n\r\n\r\n60\r\n*\r\nx\r\n", tail, {},
       "DOORSYS.CFG: rule 3: line number 60 is not a line of the drop file (0 to 52 are allowed)"},
      {"line number beyond 16 bits", gap, "40000\n*\nx\n", tail, {},
       "DOORSYS.CFG: rule 1: line number 40000 is out of range for a line number"},
      {"control bytes in a line number", gap, "99\x1B[2J\r\n*\r\nx\r\n", tail, {},
       "DOORSYS.CFG: rule 1: line number 99?[2J is not a line of the drop file (0 to 52 are allowed)"},
      {"long line in the drop file", longLine, "", tail, {},
       "node1/door.sys: a line is longer than 32,750 bytes"},
      {"long line in a rule", gap, "5\r\n*\r\nx\r\n6\r\n" + longLine, tail, {},
       "DOORSYS.CFG: rule 2: a line is longer than 32,750 bytes"},
      {"wildcard in the path", gap, "", "node1/door.sy?", {},
       "node1/door.sy?: a file name may not hold \"*\" or \"?\""},
      {"read-only drop file", gap, "", tail,
       [](MemoryFileSystem& files) { files.addFile("Node1/DOOR.SYS", joinLines(gapLines()), 0444); },
       "node1/door.sys: permission denied: the file or its directory cannot be written"},
      {"disk full", gap, "", tail,
       [](MemoryFileSystem& files) { files.shortWrite(1, 0); },
       "node1/door.sys: the disk is full (or a quota or file size limit was reached)"},
      {"drop file gone before the open", gap, "", tail,
       [](MemoryFileSystem& files) { files.failNth(Op::kOpenToRewrite, 1, error::kFileNotFound); },
       "node1/door.sys: no such file"},
      {"input/output error reading the rules", gap, "", tail,
       [](MemoryFileSystem& files) {  // the drop file is held open by other means
         files.failNth(Op::kOpenForReading, 1, error::kMediaError);
       },
       "DOORSYS.CFG: an input/output error on the device"},
      {"directory gone before the open", gap, "", tail,
       [](MemoryFileSystem& files) { files.failNth(Op::kOpenDirectory, 1, error::kPathNotFound); },
       "node1/door.sys: a directory on the path does not exist"},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InMemoryRun run;
    run.display.setAttached(false);
    run.files.addDirectory("Node1");
    run.files.addFile("Node1/DOOR.SYS", c.drop);
    if (c.rules != "-") run.files.addFile("DOORSYS.CFG", c.rules);
    if (c.fault) c.fault(run.files);
    const int status = run.run(c.tail);
    const auto report = parseReport(run.errors.bytes());
    ASSERT_TRUE(report) << run.errors.bytes();
    EXPECT_EQ(report->number, status);
    EXPECT_EQ(report->cause, c.cause);
    EXPECT_EQ(run.files.contents("Node1/DOOR.SYS"), c.drop);
  }
}

// The report itself ends without a line end; the run's end then gives one,
// so the cause line on standard error (and the shell's prompt) starts below.
TEST_F(RunSequenceTest, RunErrorIsReportedOnTheNextRowInLightGrey) {
  run.files.addFile("DOOR.SYS", drop);
  EXPECT_EQ(run.run(), error::kFileNotFound);  // no rule file
  EXPECT_EQ(run.display.rowText(20).substr(0, 23), "Error 53 at pgm-ctr: 12");
  EXPECT_EQ(run.display.attributeAt(20, 1), 0x07);
  DisplayChange lineEnd;
  lineEnd.row = 21;
  EXPECT_EQ(run.display.batches().back(), std::vector<DisplayChange>{lineEnd});
  EXPECT_EQ(run.display.cursorRow(), 21);
  EXPECT_EQ(run.display.cursorColumn(), 1);
  EXPECT_TRUE(run.display.cursorVisible());
  EXPECT_EQ(run.errors.bytes(), "droptune: DOORSYS.CFG: no such file\n");
}

// A report on the bottom row: the line end scrolls it up one row.
TEST_F(RunSequenceTest, AReportOnTheBottomRowIsFollowedByOneScroll) {
  std::string rules;
  for (int i = 0; i < 600; ++i) rules += "\r\n\r\n\r\n";  // a progress block each
  run.files.addFile("DOOR.SYS", drop);
  run.files.addFile("DOORSYS.CFG", rules + "60\r\n*\r\nx\r\n");
  EXPECT_EQ(run.run(), error::kBadIndex);
  EXPECT_EQ(run.display.rowText(24).substr(0, 20), "Error 9 at pgm-ctr: ");
  EXPECT_EQ(run.display.rowText(25), std::string(80, ' '));
  EXPECT_EQ(run.display.cursorRow(), 25);
  EXPECT_EQ(run.display.cursorColumn(), 1);
}

TEST_F(RunSequenceTest, FailuresBeforeTheNewFileIsCompleteLeaveTheDropFileAlone) {
  struct Case {
    const char* what;
    std::string drop;
    unsigned mode;
    int error;
  } cases[] = {
      {"read-only", joinLines(gapLines()), 0444, error::kAccessDenied},
      {"24 lines, no date", joinLines(numberedLines(24)), 0644, error::kInputPastEnd},
      {"22 lines", joinLines(numberedLines(22)), 0644, error::kInputPastEnd},
      {"line too long", std::string(kMaxLineLength + 1, 'x') + "\r\n", 0644, error::kLineTooLong},
      {"lf only, 24 lines", joinLines(numberedLines(24), "\n"), 0644, error::kInputPastEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InMemoryRun fresh;
    fresh.files.addFile("DOOR.SYS", c.drop, c.mode);
    fresh.files.addFile("DOORSYS.CFG", "");
    EXPECT_EQ(fresh.run(), c.error);
    EXPECT_EQ(fresh.files.contents("DOOR.SYS"), c.drop);
    EXPECT_EQ(fresh.files.files(), (std::vector<std::string>{"DOOR.SYS", "DOORSYS.CFG"}));
    EXPECT_EQ(fresh.files.openCount(), 0);
  }
}

// Each file's format is its own: every drop file below meets every rule file.
TEST_F(RunSequenceTest, EachFileIsReadInItsOwnFormatAndTheDropFileKeepsIts) {
  std::vector<std::string> result = gapLines();
  result[22] = "";
  result[23] = "0";
  for (int k = 26; k <= 52; ++k) result[k - 1] = toUpperCp437(result[k - 1]);
  // A door kit's write-back: CR LF lines, then bare LF ones.
  const std::vector<std::string> lines = gapLines();
  const std::string writeBack =
      joinLines(std::vector<std::string>(lines.begin(), lines.begin() + 21)) +
      joinLines(std::vector<std::string>(lines.begin() + 21, lines.end()), "\n");
  std::string lastInLf = joinLines(lines);
  lastInLf.replace(lastInLf.size() - 2, 2, "\n");
  struct Drop {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // empty: refused with 62
    std::string end;
  } drops[] = {
      {"crlf", joinLines(gapLines()), result, "\r\n"},
      {"cr", joinLines(gapLines(), "\r"), result, "\r\n"},
      {"lf", joinLines(gapLines(), "\n"), result, "\n"},
      {"crlf, then lf", writeBack, result, "\r\n"},
      {"crlf, the last line in a bare lf", lastInLf, result, "\r\n"},
      {"lf with one cr at the end", joinLines(gapLines(), "\n") + "\r\n", result, "\r\n"},
      {"lf, ctrl-z before the only cr", joinLines(gapLines(), "\n") + "\x1A\r\n", result, "\n"},
  };
  struct Rules {
    const char* what;
    std::string bytes;
    bool applies;
  } rules[] = {
      {"crlf", "5\r\n*\r\nfive\r\n", true},
      {"cr", "5\r*\rfive\r", true},
      {"lf", "5\n*\nfive\n", true},
      {"lf with a cr at the end", "5\n*\nfive\r\n", true},
      {"lf, ctrl-z before the only cr", "5\n*\nfive\n\x1A\r\n", true},
  };
  for (const Drop& drop : drops) {
    for (const Rules& rule : rules) {
      SCOPED_TRACE(std::string("drop file ") + drop.what + ", rule file " + rule.what);
      InMemoryRun run;
      run.files.addFile("DOOR.SYS", drop.bytes);
      run.files.addFile("DOORSYS.CFG", rule.bytes);
      if (drop.lines.empty()) {
        EXPECT_EQ(run.run(), error::kInputPastEnd);
        EXPECT_EQ(run.files.contents("DOOR.SYS"), drop.bytes);
        continue;
      }
      std::vector<std::string> expected = drop.lines;
      if (rule.applies) expected[4] = "FIVE";
      EXPECT_EQ(run.run(), 0);
      EXPECT_EQ(run.files.contents("DOOR.SYS"), joinLines(expected, drop.end));
    }
  }
}

TEST_F(RunSequenceTest, WildcardArgumentPassesTheCheckAndTheOpenRefusesIt) {
  node();
  EXPECT_EQ(run.run("DOOR.SY?"), error::kBadFileName);
  EXPECT_EQ(run.files.contents("DOOR.SYS"), drop);
}

// Another run holds the drop file: this one waits, then reads the file the
// other left (renamed over the one it first opened), or gives up with 70.
TEST_F(RunSequenceTest, ARunWaitsForTheLockOfTheDropFile) {
  auto other = gapLines();
  other[0] = "WRITTEN BY THE RUN BEFORE";
  for (bool heldTooLong : {false, true}) {
    SCOPED_TRACE(heldTooLong ? "held past the wait" : "replaced while waiting");
    InMemoryRun waiting;
    waiting.display.setAttached(false);
    waiting.files.addFile("DOOR.SYS", drop);
    waiting.files.addFile("DOORSYS.CFG", "");
    if (heldTooLong) {
      waiting.files.holdLockElsewhere("DOOR.SYS");
      EXPECT_EQ(waiting.run(), error::kWriteProtected);
      EXPECT_TRUE(waiting.errors.bytes().starts_with("Error 70 at pgm-ctr: 110\n"));
      EXPECT_EQ(waiting.files.contents("DOOR.SYS"), drop);
    } else {
      waiting.files.replaceWhileWaitingForLock("DOOR.SYS", joinLines(other));
      EXPECT_EQ(waiting.run(), 0) << waiting.errors.bytes();
      EXPECT_EQ(waiting.files.contents("DOOR.SYS"), rewrittenWithoutRules(other));
      // The lock of the replaced file guards nothing: the new one is locked.
      EXPECT_EQ(waiting.files.count(Op::kOpenToRewrite), 2);
    }
    EXPECT_EQ(waiting.files.openCount(), 0);
  }
}

// Every read of the drop file and every change of it happens while the run
// holds its lock, in both ways of writing it.
TEST_F(RunSequenceTest, TheLockIsHeldFromTheFirstReadToTheLastWrite) {
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "beside");
    InMemoryRun fresh;
    fresh.files.addFile("DOOR.SYS", drop);
    fresh.files.addFile("DOORSYS.CFG", "");
    if (inPlace) fresh.files.setReadOnlyDirectory("");
    std::vector<std::string> unlocked;
    int guarded = 0;
    fresh.files.onCall([&](const Call& call) {
      if (call.op != Op::kReadAt && call.op != Op::kWriteAt && call.op != Op::kSetLength &&
          call.op != Op::kRename) {
        return;
      }
      ++guarded;
      if (!fresh.files.lockHeld("DOOR.SYS")) unlocked.emplace_back(opName(call.op));
    });
    EXPECT_EQ(fresh.run(), 0) << fresh.errors.bytes();
    EXPECT_EQ(fresh.files.contents("DOOR.SYS"), rewrittenWithoutRules(gapLines()));
    EXPECT_GT(guarded, 2);
    EXPECT_EQ(unlocked, std::vector<std::string>{});
    EXPECT_FALSE(fresh.files.lockHeld("DOOR.SYS")) << "let go at the end";
  }
}

// Another process puts a link to a file the run must not write (or a file of
// its own) in the drop file's place after the run read it, at a chosen call:
// the run ends with 70, and neither that file nor the one read is written.
TEST_F(RunSequenceTest, ANameGivenToAnotherFileAfterTheReadIsNotWritten) {
  const std::string secret = "root only\r\n";
  struct Case {
    const char* what;
    Op at;  // the name changes just before the nth call of this operation
    int nth;
    bool inPlace;
    bool byLink;
  } cases[] = {
      {"link, at the rule file's open", Op::kOpenForReading, 1, false, true},
      {"link, as the new file is made", Op::kCreateUnnamed, 1, false, true},
      {"link, as the new file is named", Op::kGiveName, 1, false, true},
      // The lock looked first; the last look comes just before the rename.
      {"link, at the last look", Op::kEntryStatus, 2, false, true},
      {"file renamed over, as the new file is named", Op::kGiveName, 1, false, false},
      {"link, in place, at the rule file's open", Op::kOpenForReading, 1, true, true},
      {"link, in place, at the last look", Op::kEntryStatus, 2, true, true},
      {"file renamed over, in place", Op::kEntryStatus, 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InMemoryRun fresh;
    fresh.display.setAttached(false);
    fresh.files.addDirectory("node");
    fresh.files.addFile("node/DOOR.SYS", drop);
    fresh.files.addFile("SECRET", secret, 0600);
    fresh.files.addFile("DOORSYS.CFG", "1\r\n*\r\nOWNED\r\n");
    if (c.inPlace) fresh.files.setReadOnlyDirectory("node");
    bool swapped = false;
    int seen = 0;
    fresh.files.onCall([&](const Call& call) {
      if (swapped || call.op != c.at || ++seen < c.nth) return;
      swapped = true;
      if (c.byLink) {
        fresh.files.addLink("node/DOOR.SYS", "../SECRET");
      } else {
        fresh.files.replace("node/DOOR.SYS", "PUT THERE\r\n");
      }
    });
    EXPECT_EQ(fresh.run("node/DOOR.SYS"), error::kWriteProtected) << fresh.errors.bytes();
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(fresh.errors.bytes().starts_with("Error 70 at pgm-ctr: 105\n"))
        << fresh.errors.bytes();
    EXPECT_EQ(fresh.files.contents("SECRET"), secret);
    if (!c.byLink) {
      EXPECT_EQ(fresh.files.contents("node/DOOR.SYS"), "PUT THERE\r\n");
    }
    EXPECT_EQ(fresh.files.openCount(), 0);
    EXPECT_EQ(fresh.files.files(),
              (std::vector<std::string>{"DOORSYS.CFG", "SECRET", "node/DOOR.SYS"}))
        << "nothing left beside";
  }
}

// Where the file system keeps no locks the run goes on without one, and
// says so: to an observer (droptune-door's log), and in the cause line of a
// failure.
TEST_F(RunSequenceTest, WithoutLocksTheRunGoesOnAndSaysSo) {
  struct Unlocked : RunObserver {
    std::vector<std::string> found;
    void dropFileUnlocked(const Line& name) override { found.push_back(name); }
  };
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "a failing run" : "a run");
    InMemoryRun fresh;
    fresh.display.setAttached(false);
    fresh.files.addFile("DOOR.SYS", drop);
    fresh.files.addFile("DOORSYS.CFG", fails ? "60\r\n*\r\nX\r\n" : "");
    fresh.files.withoutLocks();
    Unlocked observer;
    RunSequence sequence(fresh.files, fresh.interrupts, fresh.console, fresh.errors, fresh.screen);
    sequence.observe(observer);
    EXPECT_EQ(sequence.run(""), fails ? error::kBadIndex : 0);
    EXPECT_TRUE(sequence.ranUnlocked());
    EXPECT_EQ(observer.found, std::vector<std::string>{"DOOR.SYS"});
    if (fails) {
      EXPECT_NE(fresh.errors.bytes().find("(the drop file was not locked: its file system keeps no "
                                          "locks)\n"),
                std::string::npos)
          << fresh.errors.bytes();
    } else {
      EXPECT_EQ(fresh.files.contents("DOOR.SYS"), rewrittenWithoutRules(gapLines()));
      EXPECT_EQ(fresh.errors.bytes(), "");
    }
  }
  // With locks, nothing is said.
  node();
  RunSequence locked(run.files, run.interrupts, run.console, run.errors, run.screen);
  EXPECT_EQ(locked.run(""), 0);
  EXPECT_FALSE(locked.ranUnlocked());
}

// Another program writes a file while the run reads it, without the lock:
// the run reads it again and converts what it holds then; a file that
// changes at every reading ends the run with 70 and nothing written.
TEST_F(RunSequenceTest, AFileChangedWhileItIsReadIsReadAgain) {
  auto other = gapLines();
  other[0] = "WRITTEN MEANWHILE";
  const std::string rules = "1\r\n*\r\nRULED\r\n" + std::string(200, ' ') + "\r\n";
  struct Case {
    const char* what;
    bool ruleFile;  // else the drop file
    bool always;    // at every reading, else at the first only
  } cases[] = {
      {"drop file, once", false, false},
      {"drop file, at every reading", false, true},
      {"rule file, once", true, false},
      {"rule file, at every reading", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InMemoryRun fresh;
    fresh.display.setAttached(false);
    fresh.files.addFile("DOOR.SYS", drop);
    fresh.files.addFile("DOORSYS.CFG", rules);
    bool rulesOpen = false;
    int changes = 0;
    int reads = 0;  // of the file changed, in this reading
    fresh.files.onCall([&](const Call& call) {
      if (call.op == Op::kOpenForReading) rulesOpen = true;
      if (call.op != Op::kReadAt || rulesOpen != c.ruleFile) return;
      // The second block of each reading comes after a change.
      if (++reads % 2 != 0 || (!c.always && changes > 0)) return;
      ++changes;
      if (c.ruleFile) {
        fresh.files.writeElsewhere("DOORSYS.CFG", "1\r\n*\r\nNEW RULE\r\n" + std::string(200, ' ') +
                                                      std::string(changes, ' ') + "\r\n");
      } else {
        other[1] = std::to_string(changes);
        fresh.files.writeElsewhere("DOOR.SYS", joinLines(other));
      }
    });
    const int status = fresh.run();
    if (c.always) {
      EXPECT_EQ(status, error::kWriteProtected);
      EXPECT_GE(changes, 3) << "read three times";
      const auto report = parseReport(fresh.errors.bytes());
      ASSERT_TRUE(report) << fresh.errors.bytes();
      EXPECT_EQ(report->place, static_cast<int>(ErrorPlace::kReaderChanged));
      EXPECT_EQ(report->cause,
                std::string(c.ruleFile ? "DOORSYS.CFG" : "DOOR.SYS") +
                    ": the file changed at every reading (another program writes it without the "
                    "lock); nothing was written");
      EXPECT_EQ(fresh.files.contents("DOOR.SYS"), c.ruleFile ? drop : joinLines(other));
    } else {
      EXPECT_EQ(status, 0) << fresh.errors.bytes();
      EXPECT_EQ(changes, 1);
      auto expected = c.ruleFile ? gapLines() : other;
      expected[0] = c.ruleFile ? "NEW RULE" : "RULED";
      EXPECT_EQ(fresh.files.contents("DOOR.SYS"), rewrittenWithoutRules(expected));
    }
    EXPECT_EQ(fresh.files.openCount(), 0);
  }
}

// A run killed between naming its new file and the rename left it beside
// the drop file: the next run, holding the lock, removes it when its process
// has ended, and keeps one whose process still runs (a run on another drop
// file in the same directory) and every other file.
TEST_F(RunSequenceTest, ATemporaryFileLeftByAnEndedRunIsRemoved) {
  run.files.addDirectory("node");
  run.files.addFile("node/DOOR.SYS", drop);
  run.files.addFile("DOORSYS.CFG", "");
  run.files.addLeftover("node/.droptune-t7", true);
  run.files.addLeftover("node/.droptune-t8", false);
  run.files.addLeftover("node/DOOR.BAK", true);
  run.files.addLeftover(".droptune-t9", true);  // beside no drop file of this run
  EXPECT_EQ(run.run("node/DOOR.SYS"), 0) << run.errors.bytes();
  EXPECT_EQ(run.files.files(),
            (std::vector<std::string>{".droptune-t9", "DOORSYS.CFG", "node/.droptune-t8",
                                      "node/DOOR.BAK", "node/DOOR.SYS"}));
}

TEST_F(RunSequenceTest, ATailTheHostCouldNotGiveInCp437IsRefusedBeforeAnyLookup) {
  node();
  EXPECT_EQ(run.run(CommandTail{"DOOR.SYS", false}), error::kBadFileName);
  EXPECT_EQ(run.display.rowText(20).substr(0, 8), "Error 64");
  EXPECT_TRUE(run.files.history().empty()) << "nothing looked up or opened";
}

// Only the exact requests are answered; anything else is a drop file's path.
TEST_F(RunSequenceTest, HelpAndVersionAreAnsweredWithoutTheScreen) {
  struct Case {
    CommandTail tail;
    const char* starts;  // the answer's start; nullptr: taken as a path
  } cases[] = {
      {{"--help"}, "Usage: droptune [PATH]\n"},
      {{"--version"}, "droptune "},
      {{"/?", true, true}, "Usage: droptune [PATH]\n"},
      {{"--help", true, true}, "Usage: droptune [PATH]\n"},
      {{"/?"}, nullptr},
      {{"-h"}, nullptr},
      {{" --help"}, nullptr},
      {{"--help "}, nullptr},
      {{"--HELP"}, nullptr},
      {{"--version --help"}, nullptr},
      {{"--help", false}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail.text);
    InMemoryRun fresh;
    const int status =
        RunSequence(fresh.files, fresh.interrupts, fresh.console, fresh.errors, fresh.screen)
            .runCommand(c.tail);
    if (c.starts == nullptr) {
      EXPECT_NE(status, 0);
      EXPECT_EQ(fresh.display.takeOvers(), 1);
      continue;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fresh.console.bytes().rfind(c.starts, 0), 0u) << fresh.console.bytes();
    EXPECT_EQ(fresh.console.bytes().back(), '\n');
    EXPECT_EQ(fresh.console.bytes().find('\x1b'), std::string::npos) << "no banner";
    EXPECT_EQ(fresh.errors.bytes(), "");
    EXPECT_EQ(fresh.display.takeOvers(), 0);
    EXPECT_TRUE(fresh.display.batches().empty());
    EXPECT_TRUE(fresh.files.history().empty());
  }
  InMemoryRun version;
  RunSequence(version.files, version.interrupts, version.console, version.errors, version.screen)
      .runCommand({"--version"});
  const std::string line = version.console.bytes();
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
  EXPECT_NE(line.find_first_of("0123456789"), std::string::npos) << line;
}

// A companion hands its path to run(): a drop file called "--help" is
// converted, not answered (droptune-door would start the door on it).
TEST_F(RunSequenceTest, ADropFileNamedLikeAnOptionIsStillFound) {
  run.files.addFile("-H", drop);
  run.files.addFile("--HELP", drop);
  run.files.addFile("DOORSYS.CFG", "");
  EXPECT_EQ(run.run("-h"), 0);
  EXPECT_EQ(run.files.contents("-H"), rewrittenWithoutRules(gapLines()));
  EXPECT_EQ(run.run("--help"), 0);
  EXPECT_EQ(run.files.contents("--HELP"), rewrittenWithoutRules(gapLines()));
  EXPECT_EQ(run.console.bytes().find("Usage"), std::string::npos);
}

TEST_F(RunSequenceTest, DiskFullWhileWritingKeepsTheOldDropFile) {
  node();
  run.files.failNth(Op::kWrite, 1, error::kDiskFull);
  EXPECT_EQ(run.run(), error::kDiskFull);
  EXPECT_EQ(run.files.contents("DOOR.SYS"), drop);
  EXPECT_EQ(run.files.files(), (std::vector<std::string>{"DOOR.SYS", "DOORSYS.CFG"}));
}

}  // namespace
}  // namespace droptune
