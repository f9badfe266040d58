#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace droptune {
namespace {

TEST(CommandLineTest, JoinsArgumentsWithSingleBlanks) {
  struct Case {
    std::vector<const char*> argv;
    std::string tail;
  } cases[] = {
      {{"droptune"}, ""},
      {{"droptune", "DOOR.SYS"}, "DOOR.SYS"},
      {{"droptune", "my", "door.sys"}, "my door.sys"},
      {{"droptune", " lead", "trail "}, " lead trail "},
      {{"droptune", ""}, ""},
      {{"droptune", "a\tb"}, "a\tb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(commandTail(static_cast<int>(c.argv.size()), c.argv.data()), c.tail);
  }
}

}  // namespace
}  // namespace droptune
