#include "door/DoorInvocation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace droptune {
namespace {

// As --cap and --set, so a second --keep cannot silently give line 23 up
// (the caller's flags, where the BBS reads the file back).
TEST(DoorInvocationTest, EveryKeepAddsItsLines) {
  const DoorInvocation invocation = DoorInvocation::parse(
      {"--keep", "23", "--keep=33,34", "--keep", "36,23", "DOOR.SYS", "--", "door"});
  EXPECT_EQ(invocation.error, "");
  EXPECT_EQ(invocation.keep.text(), "23,33,34,36");
  const DoorInvocation wrong =
      DoorInvocation::parse({"--keep", "23", "--keep", "53", "DOOR.SYS", "--", "door"});
  EXPECT_EQ(wrong.action, CommandAction::kUsageError);
  EXPECT_NE(wrong.error.find("--keep: '53'"), std::string::npos) << wrong.error;
}

}  // namespace
}  // namespace droptune
