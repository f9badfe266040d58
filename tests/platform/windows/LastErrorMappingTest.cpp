/*
 * Pins the number errorNumberFor gives for each listed Windows error code, from one table of pairs
 * walked by a single loop. Many codes share a number: 2 and 18 both give 53, while 0 stays 0.
 */
#include "platform/windows/LastErrorMapping.h"

#include <gtest/gtest.h>

#include <string>

namespace droptune::windows {
namespace {

TEST(LastErrorMappingTest, SystemCodesMapByMeaning) {
  struct Case {
    unsigned long code;
    int number;
  } cases[] = {
      {0, 0},
      {2, 53},
      {18, 53},
      {3, 76},
      {4, 67},
      {5, 75},
      {16, 75},
      {1, 75},
      {6, 51},
      {11, 51},
      {12, 51},
      {13, 51},
      {22, 51},
      {24, 51},
      {8, 7},
      {14, 7},
      {15, 68},
      {20, 68},
      {17, 74},
      {19, 70},
      {32, 70},
      {33, 70},
      {21, 71},
      {23, 72},
      {25, 72},
      {26, 72},
      {27, 72},
      {29, 72},
      {30, 72},
      {28, 27},
      {31, 57},
      {39, 61},
      {112, 61},
      {1295, 61},  // a full quota is a full disk to the user
      {53, 76},
      {67, 76},
      {161, 76},
      {36, 67},
      {55, 68},
      {108, 70},
      {167, 70},
      {1785, 72},
      {1117, 57},
      // Codes of newer calls the table does not name.
      {80, 75},
      {123, 75},
      {183, 75},
      {1450, 75},
  };
  for (const Case& c : cases) {
    // The trace names the code of the row: a failed comparison shows just the two numbers, and
    // many rows expect the same one, such as 75.
    SCOPED_TRACE("code " + std::to_string(c.code));
    EXPECT_EQ(errorNumberFor(c.code), c.number);
  }
}

}  // namespace
}  // namespace droptune::windows
