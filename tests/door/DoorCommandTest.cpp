#include "door/DoorCommand.h"

#include <gtest/gtest.h>

#include <string>

namespace droptune {
namespace {

// The log line goes through the filter droptune's own report lines go
// through: a UTF-8 CSI in a path is as harmless as a raw ESC.
TEST(DoorCommandTest, TheLogLineShowsEveryTerminalControlAsQuestionMark) {
  const std::string line = DoorCommand::logLine("T",
                                                "/bbs/\xc2\x9b"
                                                "2Jnode\x9b\x1b",
                                                "DOOR.SYS\x7f", 0, {}, "door started: \xc2\x85x");
  EXPECT_EQ(line,
            "T droptune-door: /bbs/?2Jnode??: DOOR.SYS? converted (status 0); door started: ?x\n");
}

}  // namespace
}  // namespace droptune
