/*
 * Builds RunError objects by hand and compares the sentence failureCause makes of each. The error
 * number and the place together choose the words; setFile, setRule and setDetail add the file,
 * rule and lock holder around them. No conversion runs here, so only the wording is under test.
 */
#include "conversion/FailureCause.h"

#include <gtest/gtest.h>

#include "base/ErrorNumber.h"

namespace droptune {
namespace {

TEST(FailureCauseTest, EveryNumberARunCanMeetHasWordsOfItsOwn) {
  const int numbers[] = {5,  6,  7,  9,  14, 15, 27, 51, 52, 53, 54, 57,
                         61, 62, 64, 67, 68, 70, 71, 72, 74, 75, 76};
  for (int number : numbers) {
    SCOPED_TRACE(number);
    // The place stays the same while the number changes. A sentence that still shows "error 53",
    // say, has no words for that number and fails.
    RunError failure(number, ErrorPlace::kReaderOpen);
    failure.setFile("DOOR.SYS");
    const std::string cause = failureCause(failure);
    EXPECT_TRUE(cause.starts_with("DOOR.SYS: ")) << cause;
    EXPECT_EQ(cause.find("error " + std::to_string(number)), std::string::npos) << cause;
  }
}

TEST(FailureCauseTest, TheInnermostFileCountsAndTheScreenNamesNone) {
  RunError rule(error::kBadIndex, ErrorPlace::kTableSetLine);
  // The tab and space before "53 x" must not reach the sentence.
  rule.setRule(2, "\t 53 x");
  rule.setFile("DOORSYS.CFG");
  // The second setFile has to be ignored: the first name set stays, so outer code can add its own
  // file without hiding the inner one.
  rule.setFile("DOOR.SYS");
  EXPECT_EQ(
      failureCause(rule),
      "DOORSYS.CFG: rule 2: line number 53 x is not a line of the drop file (0 to 52 are allowed)");

  RunError screen(error::kBadArgument, ErrorPlace::kScreenMoveTo);
  screen.setFile("DOOR.SYS");
  EXPECT_EQ(failureCause(screen), "the terminal is smaller than 36 columns by 19 rows");
}

// A lock is named as one, with its holder where the host could tell.
TEST(FailureCauseTest, ALockHeldElsewhereIsNamedAsOne) {
  RunError held(error::kWriteProtected, ErrorPlace::kLockWait);
  held.setFile("DOOR.SYS");
  EXPECT_EQ(failureCause(held), "DOOR.SYS: locked by another program for more than 5 seconds");
  held.setDetail("process 1234 (sbbs)");
  EXPECT_EQ(failureCause(held),
            "DOOR.SYS: locked by another program for more than 5 seconds (held by process 1234 "
            "(sbbs))");
  // Same number as above at another place, so the lock wording must depend on kLockWait and not on
  // kWriteProtected alone.
  const RunError readOnly(error::kWriteProtected, ErrorPlace::kReaderOpen);
  EXPECT_EQ(failureCause(readOnly).find("locked by another program"), std::string::npos);
}

// A typed path the host cannot give in code page 437 is no wildcard.
TEST(FailureCauseTest, APathOutsideCodePage437SaysSo) {
  const RunError outside(error::kBadFileName, ErrorPlace::kRunTailNotCp437);
  EXPECT_EQ(failureCause(outside),
            "the path holds a character outside code page 437, which droptune cannot name");
  const RunError wildcard(error::kBadFileName, ErrorPlace::kReaderOpenName);
  EXPECT_EQ(failureCause(wildcard), "a file name may not hold \"*\" or \"?\"");
}

}  // namespace
}  // namespace droptune
