// --keep through droptune-door and droptune-check, end to end: the lines it
// names reach the door as the BBS wrote them, rules on them match as typed,
// and the check predicts it and warns of the paths capitals would lose.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

using namespace droptune::testing;

// A native door's file: a path on line 33, the alias on line 36.
std::string dropFile(const std::string& path) {
  std::string drop;
  for (int line = 1; line <= 52; ++line) {
    std::string text = "line " + std::to_string(line);
    if (line == 23) text = "ABCdef";
    if (line == 25) text = "12/31/99";
    if (line == 33) text = path;
    if (line == 36) text = "Quill";
    drop += text + "\n";
  }
  return drop;
}

std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    lines.push_back(bytes.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

TEST(KeepRunTest, KeptLinesReachTheDoorAsTheBbsWroteThem) {
  TempDirectory node;
  ::mkdir(node.file("sbbs").c_str(), 0755);
  const std::string path = node.file("sbbs") + "/";
  node.write("DOOR.SYS", dropFile(path));
  node.write("DOORSYS.CFG", "36\r\nQuill\r\nQuill the Bard\r\n30\r\n*\r\nx\r\n");
  node.write("door.sh", "#!/bin/sh\ncp DOOR.SYS door-saw\n");
  ::chmod(node.file("door.sh").c_str(), 0755);

  ChildOptions check;
  check.directory = node.path();
  check.arguments = {"--keep", "23,33,36", "DOOR.SYS"};
  const ChildResult checked = runProgram(checkBinary(), check);
  EXPECT_EQ(checked.exitStatus, 0) << checked.out;
  EXPECT_NE(checked.out.find("kept as read (--keep): lines 23,33,36\n"), std::string::npos)
      << checked.out;
  EXPECT_EQ(checked.out.find("warning:"), std::string::npos) << checked.out;

  ChildOptions door;
  door.directory = node.path();
  door.arguments = {"--keep", "23,33,36", "DOOR.SYS", "--", "./door.sh"};
  const ChildResult ran = runProgram(doorBinary(), door);
  ASSERT_EQ(ran.exitStatus, 0) << ran.err;
  const std::vector<std::string> lines = linesOf(node.read("door-saw"));
  ASSERT_GE(lines.size(), 52u);
  EXPECT_EQ(lines[22], "ABCdef");          // not emptied
  EXPECT_EQ(lines[23], "0");               // not kept: set as always
  EXPECT_EQ(lines[29], "X");               // a rule on another line: in capitals
  EXPECT_EQ(lines[32], path);              // the path as written
  EXPECT_EQ(lines[35], "Quill the Bard");  // matched and replaced as typed
  EXPECT_EQ(lines[40], "LINE 41");
}

TEST(KeepRunTest, TheCheckWarnsOfAPathCapitalsWouldLose) {
  TempDirectory node;
  ::mkdir(node.file("sbbs").c_str(), 0755);
  const std::string path = node.file("sbbs") + "/";
  node.write("DOOR.SYS", dropFile(path));
  node.write("DOORSYS.CFG", "");
  ChildOptions check;
  check.directory = node.path();
  const ChildResult checked = runProgram(checkBinary(), check);
  EXPECT_EQ(checked.exitStatus, 0) << checked.out;
  EXPECT_NE(
      checked.out.find("warning: line 33 names \"" + path + "\", which exists; in capitals, "),
      std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("does not: --keep 33 keeps it as written\n"), std::string::npos)
      << checked.out;
}

TEST(KeepRunTest, AMistypedKeepIsAUsageError) {
  for (const std::string& binary : {doorBinary(), checkBinary()}) {
    SCOPED_TRACE(binary);
    TempDirectory node;
    ChildOptions options;
    options.directory = node.path();
    options.arguments = {"--keep", "23,53", "DOOR.SYS", "--", "true"};
    const ChildResult result = runProgram(binary, options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("--keep: '53' is not a line number"), std::string::npos)
        << result.err;
  }
}

}  // namespace
}  // namespace droptune
