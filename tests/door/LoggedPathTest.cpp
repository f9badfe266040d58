/*
 * Checks that a path and a current directory, both plain strings, combine into the one absolute
 * path the log shows.
 */
#include "door/LoggedPath.h"

#include <gtest/gtest.h>

#include <string>

namespace droptune {
namespace {

TEST(LoggedPathTest, AbsoluteByTheCurrentDirectoryAndTidiedByItsSpelling) {
  // Dots are resolved after joining: "a/b/../../.." in /bbs becomes /bbs/a/b/../../.., where three
  // steps up from b reach the root. Further ".." at the root are dropped, while "..." is an
  // ordinary name. A drive root already ends in a backslash, so none is added.
  const struct {
    const char* path;
    const char* current;
    const char* logged;
  } cases[] = {
      {"/bbs/droptune/../node1", "/x", "/bbs/node1"},
      {"../node1/DOOR.SYS", "/bbs/droptune", "/bbs/node1/DOOR.SYS"},
      {"DOORSYS.CFG", "/bbs/doors/trade", "/bbs/doors/trade/DOORSYS.CFG"},
      {"./a//b/./c/", "/", "/a/b/c"},
      {"a/b/../../..", "/bbs", "/"},
      {"/../../etc", "/bbs", "/etc"},
      {"..", "/", "/"},
      {".", "/bbs/node1", "/bbs/node1"},
      {"", "/bbs/node1", "/bbs/node1"},
      {"...", "/bbs", "/bbs/..."},
      {"C:\\BBS\\NODE1\\DOOR.SYS", "/x", "C:\\BBS\\NODE1\\DOOR.SYS"},
      {"DOORSYS.CFG", "C:\\BBS\\DROPTUNE", "C:\\BBS\\DROPTUNE\\DOORSYS.CFG"},
      {"DOORSYS.CFG", "C:\\", "C:\\DOORSYS.CFG"},
      {".", "C:\\BBS", "C:\\BBS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " in " + c.current);
    EXPECT_EQ(loggedPath(c.path, c.current), c.logged);
  }
}

}  // namespace
}  // namespace droptune
