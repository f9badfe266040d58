/*
 * Applies small rule files, held in an in-memory file system, to a loaded drop-file table and
 * checks the marks, pauses, changed slots and errors that result. A rule is three lines: line
 * number, match text, replacement. RuleBench owns the files, the recorded progress and the table,
 * and is built anew for nearly every case because marks and changes accumulate in it.
 * RecordingObserver turns the observer's callbacks into text, so whole event sequences can be
 * compared. readWith runs the same bytes through either applyTo or applyToInFull and packs what is
 * left into a Reading, which lets the two paths be compared field by field.
 */
#include "conversion/RuleFile.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "base/TextCase.h"
#include "conversion/DropFileTable.h"
#include "conversion/RuleObserver.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingProgress.h"
#include "textfile/TextLineReader.h"

namespace droptune {
namespace {

using testing::Op;

// Held as a string rather than a char so that it can be joined with the letter marks, as in "C" +
// kBlock.
const std::string kBlock(1, Progress::kBlock);

// A table whose slots are those of a loaded drop file: 23 empty, 24 "0".
std::map<int, Line> loadedSlots() {
  std::map<int, Line> slots;
  // Starts at 1, so slot 0 has no entry here; changedSlots() takes a missing entry as an empty
  // text.
  for (int k = 1; k <= DropFileTable::kLastLine; ++k) slots[k] = "L" + std::to_string(k);
  slots[23] = "";
  slots[24] = "0";
  slots[26] = "ABC";
  slots[27] = "abc";
  return slots;
}

// A loaded table, ready for one rule file.
class RuleBench {
 public:
  // `kept` names the lines whose rule texts are taken as typed; with the default empty set the
  // rule texts for all lines are upper-cased.
  explicit RuleBench(LineSet kept = {}) : table_(kept) {
    for (const auto& [index, text] : loadedSlots()) table_.setLine(index, text);
  }

  testing::MemoryFileSystem& files() { return files_; }
  DropFileTable& table() { return table_; }

  // Applies the rule file as it stands.
  void applyRules() { RuleFile(files_).applyTo(table_, progress_); }

  // Applies `rules` as the rule file and returns the marks shown.
  std::string apply(const std::string& rules) {
    // Neither the progress nor the table is reset first, so a second call on the same bench starts
    // from the slots and marks the first one left.
    files_.addFile(RuleFile::kFileName, rules);
    applyRules();
    return marks();
  }

  // The error applying `rules` raises; a test failure when there is none.
  std::optional<RunError> failure(const std::string& rules) {
    // Catches RunError alone; another exception type goes on to the test framework. The bench
    // stays as the failed run left it, so a test can go on to check the marks and slots of the
    // rules applied before the error.
    try {
      apply(rules);
    } catch (const RunError& e) {
      return e;
    }
    ADD_FAILURE() << "no error raised";
    return std::nullopt;
  }

  testing::RecordingProgress& progress() { return progress_; }
  const std::string& marks() const { return progress_.marks(); }
  int pauses() const { return progress_.pauses(); }

  // The slots that differ from the loaded table, with their new text.
  std::map<int, Line> changedSlots() const {
    std::map<int, Line> changed;
    // The comparison is with a newly built loaded table, not with a snapshot taken before the
    // rules ran. A slot that a test sets by hand therefore counts as changed too, while a rule
    // that stores the text already there does not show.
    const auto before = loadedSlots();
    for (int k = 0; k <= DropFileTable::kLastLine; ++k) {
      const auto old = before.find(k);
      const Line now = table_.line(k);
      // A slot without an entry, which is slot 0, is compared with an empty Line: after the rule
      // "0", "", "zero" the result is {0, "ZERO"}.
      if (now != (old == before.end() ? Line() : old->second)) changed[k] = now;
    }
    return changed;
  }

 private:
  testing::MemoryFileSystem files_;
  testing::RecordingProgress progress_;
  DropFileTable table_;
};

TEST(RuleFileTest, TenLineExample) {
  // Ten lines make three rules and one line over. Rule 1 compares "OLD" with slot 7's "L7" and
  // does nothing; rule 2 is a wildcard and stores "X" in slot 23; rule 3 has an empty line number
  // and shows a block. The final "5" begins a group that never reaches three lines, so it has no
  // effect and no pause.
  const std::string rules = "7\r\nold\r\nNew\r\n23\r\n*\r\nx\r\n\r\nabc\r\ndef\r\n5\r\n";
  RuleBench bench;
  EXPECT_EQ(bench.apply(rules), "C" + kBlock);
  EXPECT_EQ(bench.pauses(), 3);  // one after each complete rule
  EXPECT_EQ(bench.changedSlots(), (std::map<int, Line>{{23, "X"}}));

  RuleBench matching;
  // With "OLD" in slot 7 the first rule now matches, which adds "c" before the wildcard's "C" and
  // stores "NEW".
  matching.table().setLine(7, "OLD");
  EXPECT_EQ(matching.apply(rules), "cC" + kBlock);
  EXPECT_EQ(matching.changedSlots(), (std::map<int, Line>{{7, "NEW"}, {23, "X"}}));
  // The rule file must be closed again after the run, and no second file may be open beside it at
  // any time.
  EXPECT_EQ(matching.files().openCount(), 0);
  EXPECT_EQ(matching.files().maxOpenAtOnce(), 1);
}

struct RuleCase {
  const char* name;
  std::string rules;
  // "C" stands for a wildcard, "c" for a match, and a block for a rule whose line number is empty.
  // A complete rule that does not match leaves no mark.
  std::string marks;
  std::map<int, Line> changed;
};

TEST(RuleFileTest, MarksAndChanges) {
  const std::string b = kBlock;
  // Some literals are split, as in "\x1A" "8", because a hex escape takes in every hex digit that
  // follows it. "Star replaced by star" gives "Cc": the wildcard stores "*" first, and the match
  // is then tested against the new text. In "rules see earlier rules" slot 7 goes from "L7" to "A"
  // to "B", so the third rule, which looks for "A", finds nothing. A leading line feed is an empty
  // line that shifts the grouping: the group becomes "", "7", "*", and "z" is left over.
  const RuleCase cases[] = {
      {"empty file", "", "", {}},
      {"one line", "7\r\n", "", {}},
      {"two lines", "7\r\n*\r\n", "", {}},
      {"last line without end", "7\r\n*\r\nz", "C", {{7, "Z"}}},
      {"four lines", "7\r\n*\r\nz\r\n8\r\n", "C", {{7, "Z"}}},
      {"five lines", "7\r\n*\r\nz\r\n8\r\n*\r\n", "C", {{7, "Z"}}},
      {"line feeds alone", "7\n*\nz\n8\n*\ny\n", "CC", {{7, "Z"}, {8, "Y"}}},
      {"line feeds, ctrl-z before the only cr",
       "7\n*\nz\n\x1A"
       "8\r\n*\r\ny\r\n",
       "C",
       {{7, "Z"}}},
      {"line feeds up to a cr", "7\n*\nz\r\n8\r\n*\r\ny\r\n", "CC", {{7, "Z"}, {8, "Y"}}},
      {"lone carriage returns", "7\r*\rz\r", "C", {{7, "Z"}}},
      {"line feed before the number: an empty line", "\n7\r\n*\r\nz\r\n", b, {}},
      {"end-of-file byte",
       "7\r\n*\r\nz\r\n\x1A"
       "8\r\n*\r\ny\r\n",
       "C",
       {{7, "Z"}}},
      {"empty line number", "\r\n*\r\nz\r\n", b, {}},
      {"empty line numbers", "\r\n\r\n\r\n\r\nL5\r\nz\r\n", b + b, {}},
      {"blank line number", "   \r\n*\r\nz\r\n", "C", {{0, "Z"}}},
      {"not a number", "abc\r\n*\r\nz\r\n", "C", {{0, "Z"}}},
      {"star replaced by star", "7\r\n*\r\n*\r\n", "Cc", {{7, "*"}}},
      {"empty match on slot 23", "23\r\n\r\nfilled\r\n", "c", {{23, "FILLED"}}},
      {"empty match on a full slot", "7\r\n\r\nfilled\r\n", "", {}},
      {"lower-case match", "26\r\nabc\r\nz\r\n27\r\nabc\r\ny\r\n", "c", {{26, "Z"}}},
      {"exact bytes only",
       "7\r\nl7 \r\nz\r\n7\r\n\x4C"
       "7\r\ny\r\n",
       "c",
       {{7, "Y"}}},
      {"replacement in capitals",
       "7\r\n*\r\na\x84\x94\x81\x82\xA4\x86\x87\x91z\r\n",
       "C",
       {{7, "A\x8E\x99\x9A\x90\xA5\x8F\x80\x91Z"}}},
      {"rules see earlier rules",
       "7\r\n*\r\na\r\n7\r\nA\r\nb\r\n7\r\nA\r\nc\r\n",
       "Cc",
       {{7, "B"}}},
      {"match equals replacement", "24\r\n0\r\n0\r\n", "c", {}},
      {"two rules on one line", "9\r\n*\r\nq\r\n9\r\nq\r\nr\r\n", "Cc", {{9, "R"}}},
      {"slot 0", "0\r\n\r\nzero\r\n", "c", {{0, "ZERO"}}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    RuleBench fresh;
    EXPECT_EQ(fresh.apply(c.rules), c.marks);
    EXPECT_EQ(fresh.changedSlots(), c.changed);
  }
}

TEST(RuleFileTest, LineNumberTexts) {
  // Fractions round to the nearest whole number and halves to the even one: 2.5 gives 2, 3.5 gives
  // 4, 52.5 gives 52. 2.5000001 also gives 2, since single precision steps by about 0.00000024
  // there and holds it as 2.5. Leading blanks and tabs are skipped, text after the number is
  // ignored, D works as an exponent like E, and &H, &O and &B give the base, so &O17 is 15.
  const std::pair<std::string, int> cases[] = {
      {"2.5", 2}, {"3.5", 4},  {"52.5", 52}, {"2.5000001", 2}, {" 7", 7},    {"\t7", 7},
      {"7 x", 7}, {"1E1", 10}, {"&H1A", 26}, {"&h1a", 26},     {"&O17", 15}, {"&B11", 3},
      {"+8", 8},  {"0.49", 0}, {"1D1", 10},  {"-0.5", 0},      {"4.5E0", 4}, {"0052", 52},
  };
  for (const auto& [text, slot] : cases) {
    SCOPED_TRACE(text);
    RuleBench fresh;
    // The wildcard applies whatever the slot holds, so the one changed slot shows which line
    // number the text was read as.
    EXPECT_EQ(fresh.apply(text + "\r\n*\r\nhit\r\n"), "C");
    EXPECT_EQ(fresh.changedSlots(), (std::map<int, Line>{{slot, "HIT"}}));
  }
}

struct ErrorCase {
  std::string lineNumber;
  std::string match;
  int number;
};

// A failing rule changes nothing and shows nothing; earlier rules keep
// their marks and changes, later ones are not applied.
TEST(RuleFileTest, LineNumberOutOfRangeStopsAtThatRule) {
  // Two limits apply in turn. The rounded number must fit 16 signed bits, otherwise it is an
  // overflow: 32767.5 rounds to 32768 and fails there. Then it must be a slot of the table: 32767
  // fits the 16 bits but is a bad index, 52.6 rounds to 53, and &HFFFF is -1.
  const ErrorCase cases[] = {
      {"53", "*", error::kBadIndex},     {"53", "L53", error::kBadIndex},
      {"-1", "*", error::kBadIndex},     {"-1", "", error::kBadIndex},
      {"&HFFFF", "*", error::kBadIndex}, {"52.6", "*", error::kBadIndex},
      {"40000", "*", error::kOverflow},  {"40000", "x", error::kOverflow},
      {"-32769", "*", error::kOverflow}, {"32767.5", "*", error::kOverflow},
      {"1E400", "*", error::kOverflow},  {"32767", "*", error::kBadIndex},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.lineNumber + " / " + c.match);
    RuleBench fresh;
    // The failing rule stands between a good rule for slot 7 and one for slot 8, so the checks
    // below show both that the earlier change stays and that the later rule is not reached.
    const auto raised = fresh.failure("7\r\n*\r\na\r\n" + c.lineNumber + "\r\n" + c.match +
                                      "\r\nb\r\n8\r\n*\r\nc\r\n");
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->number(), c.number);
    // The place tells how far the rule got. An overflow comes up while the number is converted,
    // before the table is used. A wildcard stores without comparing first, so it fails in setLine;
    // any other match text, the empty one included, has to read the slot first and fails in line.
    const ErrorPlace place = c.number == error::kOverflow ? ErrorPlace::kRuleSlotIndex
                             : c.match == "*"             ? ErrorPlace::kTableSetLine
                                                          : ErrorPlace::kTableLine;
    EXPECT_EQ(raised->place(), place);
    EXPECT_EQ(fresh.marks(), "C");
    EXPECT_EQ(fresh.changedSlots(), (std::map<int, Line>{{7, "A"}}));
  }
}

TEST(RuleFileTest, MissingFileShowsNothing) {
  RuleBench bench;
  // The same name in a subdirectory must not be taken for the rule file. applyRules() is called
  // directly because failure() would first add a rule file of its own.
  bench.files().addFile("SUB/DOORSYS.CFG", "7\r\n*\r\nz\r\n");
  try {
    bench.applyRules();
    ADD_FAILURE() << "no error raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), error::kFileNotFound);
  }
  EXPECT_EQ(bench.marks(), "");
  EXPECT_TRUE(bench.changedSlots().empty());
}

TEST(RuleFileTest, NameIsFoundWhateverItsCase) {
  RuleBench bench;
  bench.files().addFile("doorsys.cfg", "7\r\n*\r\nz\r\n");
  bench.applyRules();
  EXPECT_EQ(bench.marks(), "C");
}

// Rules are applied as they are read, not collected first: a rule before a
// line that is too long has shown its mark when the reader fails.
TEST(RuleFileTest, RulesApplyBeforeTheRestIsRead) {
  RuleBench bench;
  const auto raised =
      bench.failure("7\r\n*\r\nz\r\n8\r\n*\r\n" + std::string(kMaxLineLength + 1, 'y') + "\r\n");
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->number(), error::kLineTooLong);
  EXPECT_EQ(bench.marks(), "C");
  EXPECT_EQ(bench.changedSlots(), (std::map<int, Line>{{7, "Z"}}));
}

// Each event as one line: kind, number, lines, texts, slot, outcome.
class RecordingObserver : public RuleObserver {
 public:
  void ruleApplied(const RuleOutcome& o) override { events.push_back("applied " + text(o)); }
  void incompleteGroup(const RuleOutcome& o) override { events.push_back("left " + text(o)); }
  void ruleStopped(const RuleOutcome& o) override { events.push_back("stopped " + text(o)); }
  // Comes at the end of a run that finished, after any incomplete group has been reported. A run
  // that stops with an error ends with ruleStopped instead.
  void rulesEnded(TextFormat format, int rules) override {
    events.push_back(std::string("ended ") + (format == TextFormat::kUnix ? "unix " : "dos ") +
                     std::to_string(rules));
  }

  std::vector<std::string> events;

 private:
  static std::string text(const RuleOutcome& o) {
    std::string line = std::to_string(o.number) + " @" + std::to_string(o.firstLine) + "+" +
                       std::to_string(o.linesRead) + " [" + o.lineNumberText + "|" + o.matchText +
                       "|" + o.replacementText + "]";
    // No slot is known when the line number is empty, when it overflows or when the group is
    // incomplete. Slot 53 is known although it is outside the table, so its text goes on to "slot
    // 53 ->" with nothing before or after.
    if (!o.hasSlot) return line;
    line += " slot " + std::to_string(o.slot) + (o.wildcard ? " C" : "") + (o.matched ? " c" : "");
    return line + " " + o.before + "->" + o.after;
  }
};

// The observer is told what the marks show, and what they cannot: the
// texts, the rule's lines in the file, the slot's text before and after.
TEST(RuleFileTest, AnObserverIsToldWhatEachRuleDid) {
  struct Case {
    const char* name;
    std::string rules;
    std::vector<std::string> events;
    int raised;  // 0 for none
  };
  // The texts are reported as the rule uses them, so "l7" shows as "L7" even though the file has
  // small letters. A line that is too long is not counted as read: that case stops with "@1+1",
  // and the match text stays empty.
  const Case cases[] = {
      {"outcomes and an incomplete group",
       "7\r\nl7\r\nnew\r\n8\r\nno\r\nx\r\n\r\na\r\nb\r\n9\r\n*\r\n*\r\n4\r\nq\r\n",
       {"applied 1 @1+3 [7|L7|NEW] slot 7 c L7->NEW", "applied 2 @4+3 [8|NO|X] slot 8 L8->L8",
        "applied 3 @7+3 [|A|B]", "applied 4 @10+3 [9|*|*] slot 9 C c L9->*", "left 5 @13+2 [4|Q|]",
        "ended dos 4"},
       0},
      {"Unix file, one line left",
       "7\n*\nz\n8\n",
       {"applied 1 @1+3 [7|*|Z] slot 7 C L7->Z", "left 2 @4+1 [8||]", "ended unix 1"},
       0},
      {"empty", "", {"ended dos 0"}, 0},
      {"slot out of range",
       "7\r\n*\r\nz\r\n53\r\n*\r\ny\r\n",
       {"applied 1 @1+3 [7|*|Z] slot 7 C L7->Z", "stopped 2 @4+3 [53|*|Y] slot 53 ->"},
       error::kBadIndex},
      {"line number beyond 16 bits",
       "40000\r\nx\r\ny\r\n",
       {"stopped 1 @1+3 [40000|X|Y]"},
       error::kOverflow},
      {"a line too long",
       "7\r\n" + std::string(kMaxLineLength + 1, 'y') + "\r\n",
       {"stopped 1 @1+1 [7||]"},
       error::kLineTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuleBench bench;
    bench.files().addFile(RuleFile::kFileName, c.rules);
    // Declared outside the try block so that the events recorded before an error can still be
    // compared.
    RecordingObserver observer;
    int raised = 0;
    try {
      RuleFile(bench.files()).applyTo(bench.table(), bench.progress(), &observer);
    } catch (const RunError& e) {
      raised = e.number();
    }
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(observer.events, c.events);
  }
}

// What a reading of a rule file left: the table, the marks and pauses, and
// the error with the rule it names.
struct Reading {
  std::vector<Line> slots;
  std::string marks;
  int pauses = 0;
  // Stays -1 when the run throws, which keeps a failed run apart from one that finished with 0
  // rules.
  int rules = -1;
  int error = 0;
  int place = 0;
  int rule = 0;
  Line ruleText;

  // Being defaulted, it compares all the members, so a field added later becomes part of the
  // comparison without further work.
  bool operator==(const Reading&) const = default;
};

Reading readWith(bool inFull, const std::string& rules, std::size_t readCap, LineSet kept,
                 int failingRead = 0) {
  RuleBench bench(kept);
  bench.files().addFile(RuleFile::kFileName, rules);
  // Zero means no cap here, and likewise no failing read below, since reads are numbered from 1.
  if (readCap != 0) bench.files().capReads(readCap);
  if (failingRead != 0) bench.files().failNth(Op::kReadAt, failingRead, error::kMediaError);
  Reading reading;
  RuleFile file(bench.files());
  try {
    reading.rules = (inFull ? file.applyToInFull(bench.table(), bench.progress())
                            : file.applyTo(bench.table(), bench.progress()))
                        .rules;
  } catch (const RunError& e) {
    reading.error = e.number();
    reading.place = static_cast<int>(e.place());
    reading.rule = e.rule();
    reading.ruleText = e.ruleLineNumber();
  }
  // Read after the catch, so that the changes made before an error are compared as well.
  for (int index = 0; index < DropFileTable::kSlots; ++index) {
    reading.slots.push_back(bench.table().line(index));
  }
  reading.marks = bench.progress().marks();
  reading.pauses = bench.progress().pauses();
  return reading;
}

// The shortcut for the usual rule reads the texts where they lie and
// upper-cases only what it stores; the full reading is the reference, and
// the fuzzer holds the two to each other on any file.
TEST(RuleFileInPlaceTest, TheShortcutLeavesWhatTheFullReadingLeaves) {
  const std::string high = "\x84\x94\x81";      // CP437 a-umlaut, o-umlaut, u-umlaut
  const std::string utf8 = "\xC3\xA4\xC3\xB6";  // the same two in UTF-8
  // The characters `, {, @ and [ lie directly beside the letter ranges, so a range check that is
  // off by one would alter them. ` less 0x20 is @, which is why slot 10 holds "`@[{AZ..." and the
  // rule looking for "@@[{AZ..." must not match it. Several texts are longer than eight bytes or
  // have a high byte at the eighth or ninth position, to cover the change from whole groups of
  // eight to single bytes.
  const struct {
    const char* name;
    std::string rules;
  } cases[] = {
      {"wildcard, match, no match, block",
       "1\r\n*\r\nv\r\n1\r\nV\r\nw\r\n2\r\nno\r\nx\r\n\r\na\r\nb\r\n"},
      {"lower-case match of a lower-case slot",
       "27\r\nabc\r\nx\r\n27\r\nABC\r\ny\r\n26\r\nabc\r\nz\r\n"},
      {"same length, differing late", "26\r\nABD\r\nx\r\n26\r\nabC\r\ny\r\n"},
      {"eight at a time, the letters' neighbours",
       "9\r\n*\r\n`@[{az~\x7F"
       "0123456789\r\n9\r\n`@[{AZ~\x7F"
       "0123456789\r\nm\r\n"
       "10\r\n*\r\n`@[{az~\x7F"
       "ab\r\n10\r\n@@[{az~\x7F"
       "ab\r\nn\r\n"
       "11\r\n*\r\nabcdefgh\r\n11\r\nabcdefgH\x84\r\no\r\n"},
      {"a replacement of ASCII, then high bytes past eight",
       "12\r\n*\r\nabcdefghij\xC3\xA4\r\n13\r\n*\r\nabcdefgh\x84xyz\r\n"
       "14\r\n*\r\nabcdefg\x84\r\n15\r\n*\r\nabc`{z@[\r\n"},
      {"a replacement of * matches itself", "5\r\n*\r\n*\r\n6\r\n*\r\n**\r\n"},
      {"high bytes: CP437 and UTF-8", "3\r\n*\r\n" + high + "\r\n3\r\n" + high +
                                          "\r\nq\r\n4\r\n*\r\n" + utf8 + "\r\n4\r\n" + utf8 +
                                          "\r\nr\r\n"},
      {"a match of ASCII then high bytes",
       "8\r\n*\r\nab" + high + "\r\n8\r\nAB" + high + "\r\nok\r\n"},
      {"the empty slot 23 and 0", "23\r\n\r\nfilled\r\n0\r\n\r\nzero\r\n0\r\nZERO\r\nagain\r\n"},
      {"numbers that round, based, signed, blank-led",
       "2.6\r\n*\r\na\r\n&H1A\r\n*\r\nb\r\n+7\r\n*\r\nc\r\n  "
       "9\r\n*\r\nd\r\n-0\r\n*\r\ne\r\n4E1\r\n*\r\nf\r\n"},
      {"short numbers read where they lie",
       "00\r\n*\r\na\r\n07\r\n*\r\nb\r\n52\r\n*\r\nc\r\n0\r\n*\r\nd\r\n9x\r\n*\r\ne\r\n"},
      {"a slot past the table", "12\r\n*\r\nok\r\n53\r\n*\r\nno\r\n"},
      {"a slot below the table, no wildcard", "-1\r\nX\r\nno\r\n"},
      {"a number beyond 16 bits", "70000\r\n*\r\nno\r\n"},
      {"a bad slot in an incomplete group", "99\r\n*\r\n"},
      {"an incomplete group of one line", "7\r\n*\r\nq\r\n7\r\n"},
      {"Unix lines and a lone CR", "7\n*\nq\n8\r*\rr\r"},
      {"0x1A ends the file mid-rule", "7\r\n*\r\nq\r\n8\r\n*\x1Ar\r\n"},
      {"a line too long", "7\r\n*\r\n" + std::string(kMaxLineLength + 1, 'y') + "\r\n"},
      {"lines longer than a block", "9\r\n*\r\n" + std::string(300, 'k') + "\r\n9\r\n" +
                                        std::string(300, 'K') + "\r\nshort\r\n"},
  };
  // Kept lines take their texts as typed, in both readings.
  LineSet kept;
  for (int line : {3, 8, 26, 27}) kept.add(line);
  for (const auto& c : cases) {
    // Small caps make the reader take the file in pieces, down to one byte at a time, so lines and
    // CR LF pairs are cut at many points; 0 leaves the reads uncapped.
    for (std::size_t cap : {0, 1, 5, 77}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of at most " + std::to_string(cap));
      const Reading shortcut = readWith(false, c.rules, cap, kept);
      const Reading full = readWith(true, c.rules, cap, kept);
      // These single checks give a readable message for the likelier differences; the comparison
      // of the whole Reading below also covers slots, pauses and counts.
      EXPECT_EQ(shortcut.marks, full.marks);
      EXPECT_EQ(shortcut.error, full.error);
      EXPECT_EQ(shortcut.place, full.place);
      EXPECT_EQ(shortcut.ruleText, full.ruleText);
      EXPECT_TRUE(shortcut == full);
    }
  }
}

// Rules of every length so that each of a rule's lines, and each line end,
// comes to lie across the end of a block; a read that fails at any block
// stops both readings at the same rule, named by its own line-number text.
TEST(RuleFileInPlaceTest, AFailingReadNamesTheSameRuleInBothReadings) {
  std::string rules;
  for (int k = 0; k < 60; ++k) {
    // The lengths run through cycles of different periods, so rule sizes keep varying. For k = 0
    // the rule is "1", "*" and an empty replacement, 8 bytes with its line ends; for k = 10 it is
    // "11", three v and ten w, 21 bytes.
    rules += std::to_string(1 + k % 40) + "\r\n" + (k % 3 == 0 ? "*" : std::string(k % 7, 'v')) +
             "\r\n" + std::string(k % 11, 'w') + "\r\n";
  }
  // Without several blocks there would be too few block ends for the rules to lie across.
  ASSERT_GT(rules.size(), 4 * TextLineReader::kBlockSize);
  // A run without faults counts the reads the file takes, which gives the range of reads to fail
  // below.
  const int reads = [&] {
    RuleBench bench;
    bench.files().addFile(RuleFile::kFileName, rules);
    RuleFile(bench.files()).applyTo(bench.table(), bench.progress());
    return bench.files().count(Op::kReadAt);
  }();
  // The first and last rounds are controls: 0 injects no fault, and reads + 1 names a read that
  // does not take place, so both must end without an error.
  for (int failing = 0; failing <= reads + 1; ++failing) {
    SCOPED_TRACE("read " + std::to_string(failing) + " fails");
    const Reading shortcut = readWith(false, rules, 0, LineSet(), failing);
    const Reading full = readWith(true, rules, 0, LineSet(), failing);
    EXPECT_EQ(shortcut.error, failing >= 1 && failing <= reads ? error::kMediaError : 0);
    EXPECT_EQ(shortcut.ruleText, full.ruleText);
    EXPECT_TRUE(shortcut == full);
  }
}

// Only "*" upper-cases to "*", so the shortcut tells the wildcard by its
// bytes as read; and ASCII upper-cases as its letters do, whatever the text.
TEST(RuleFileInPlaceTest, TheWildcardAndAsciiNeedNoUpperCasing) {
  for (int byte = 0; byte < 256; ++byte) {
    // Built from a count and a byte, so that byte 0 also gives a text of length one.
    const Line text(1, static_cast<char>(byte));
    if (byte != '*') {
      EXPECT_NE(toUpperText(text), "*") << byte;
    }
    if (byte < 0x80) {
      const char expected = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 0x20) : text[0];
      EXPECT_EQ(toUpperText(text)[0], expected) << byte;
      // The added bytes decide how the whole text is taken: C3 A4 is valid UTF-8, while a lone 84
      // is not and is read as CP437. The ASCII byte in front must come out the same either way,
      // for example "a" (0x61) as "A" (0x41).
      EXPECT_EQ(toUpperText(text + "\xC3\xA4")[0], expected) << byte << " in UTF-8";
      EXPECT_EQ(toUpperText(text + "\x84")[0], expected) << byte << " in CP437";
    }
  }
}

}  // namespace
}  // namespace droptune
namespace droptune {
namespace {

// On a kept line the rule's texts match and replace as typed; elsewhere both
// are upper-cased, as UTF-8 where a text is UTF-8.
TEST(RuleFileTest, KeptLinesMatchAndReplaceAsTyped) {
  LineSet kept;
  kept.add(27);
  kept.add(33);
  struct Case {
    const char* name;
    std::string rules;
    std::map<int, Line> changed;
  } cases[] = {
      {"kept line, match as typed", "27\r\nabc\r\nNew Text\r\n", {{27, "New Text"}}},
      {"kept line, capitals do not match small letters", "27\r\nABC\r\nx\r\n", {}},
      {"kept line, wildcard", "33\r\n*\r\n/sbbs/node3/\r\n", {{33, "/sbbs/node3/"}}},
      {"other line, upper-cased", "26\r\nabc\r\nnew\r\n", {{26, "NEW"}}},
      {"other line, UTF-8 replacement", "34\r\n*\r\nJ\xC3\xA4ger\r\n", {{34, "J\xC3\x84GER"}}},
      {"other line, CP437 replacement", "34\r\n*\r\nJ\x84ger\r\n", {{34, "J\x8EGER"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuleBench bench(kept);
    // The returned marks are left aside; these cases are told apart by the slot texts alone.
    bench.apply(c.rules);
    EXPECT_EQ(bench.changedSlots(), c.changed);
  }
  // A line number that is no line keeps nothing and stops the run as before.
  RuleBench bench(kept);
  const auto raised = bench.failure("60\r\n*\r\nx\r\n");
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->number(), error::kBadIndex);
}

}  // namespace
}  // namespace droptune
