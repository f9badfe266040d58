#include "textfile/TextLineReader.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "support/ErrorOf.h"
#include "support/MemoryFileSystem.h"

namespace droptune {
namespace {

using testing::errorOf;
using testing::MemoryFileSystem;

std::vector<Line> readAll(MemoryFileSystem& files, const std::string& name = "F") {
  TextLineReader reader(files);
  reader.open(name);
  std::vector<Line> lines;
  while (!reader.atEnd()) lines.push_back(reader.readLine());
  return lines;
}

TEST(TextLineReaderTest, SplitsLinesAsDosDoes) {
  const std::string crAtBlockEnd = std::string(127, 'x') + "\r\n" + "next";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Line> lines;
  } cases[] = {
      {"empty file", "", {}},
      {"crlf alone", "\r\n", {""}},
      {"lone cr", "one\rtwo", {"one", "two"}},
      {"cr cr lf", "one\r\r\ntwo\r\n", {"one", "", "two"}},
      {"lf only is one line", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"lf lines up to the first cr", "a\nb\rc", {"a\nb", "c"}},
      {"last line without end", "a\r\nlast", {"a", "last"}},
      {"ctrl-z ends the file", "a\r\n\x1A" "b\r\n", {"a"}},
      {"ctrl-z inside a line", "ab\x1A" "cd\r\n", {"ab"}},
      {"starts with ctrl-z", "\x1A" "a\r\n", {}},
      {"cr at block end, lf in next block", crAtBlockEnd, {std::string(127, 'x'), "next"}},
      {"other bytes pass", std::string("\t\x01\xFF\x80 \r\n", 7), {std::string("\t\x01\xFF\x80 ", 5)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.addFile("F", c.bytes);
    EXPECT_EQ(readAll(files), c.lines);
  }
}

TEST(TextLineReaderTest, ShortReadsFromTheFileSystemGiveTheSameLines) {
  MemoryFileSystem files;
  files.addFile("F", "alpha\r\nbe\rta\r\r\ngamma\x1Aomega");
  files.capReads(3);
  EXPECT_EQ(readAll(files), (std::vector<Line>{"alpha", "be", "ta", "", "gamma"}));
}

TEST(TextLineReaderTest, ReadsOneBlockPerRequest) {
  MemoryFileSystem files;
  files.addFile("F", std::string(300, 'a') + "\r\n");
  readAll(files);
  int reads = 0;
  for (const auto& call : files.history()) reads += call == "readAt";
  // 302 bytes: blocks at 0, 128, 256, then the read that finds the end.
  EXPECT_EQ(reads, 4);
}

TEST(TextLineReaderTest, LineLengthLimit) {
  MemoryFileSystem files;
  files.addFile("ok", std::string(kMaxLineLength, 'x') + "\r\n");
  files.addFile("long", std::string(kMaxLineLength + 1, 'x') + "\r\n");
  EXPECT_EQ(readAll(files, "ok").at(0).size(), kMaxLineLength);
  EXPECT_EQ(errorOf([&] { readAll(files, "long"); }), error::kLineTooLong);
}

TEST(TextLineReaderTest, ReadingAtTheEndRaises62AndAtEndStaysTrue) {
  MemoryFileSystem files;
  files.addFile("F", "a\x1A" "b");
  TextLineReader reader(files);
  reader.open("F");
  EXPECT_EQ(reader.readLine(), "a");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(errorOf([&] { reader.readLine(); }), error::kInputPastEnd);
}

TEST(TextLineReaderTest, OpenRefusals) {
  MemoryFileSystem files;
  files.addFile("F?", "x");
  files.addDirectory("dir");
  struct Case {
    const char* name;
    int error;
  } cases[] = {
      {"", error::kBadFileName},         {"F?", error::kBadFileName},
      {"*.SYS", error::kBadFileName},    {"CONS:", error::kBadFileMode},
      {"cons:x", error::kBadFileMode},   {"MISSING", error::kFileNotFound},
      {"nodir/F", error::kPathNotFound}, {"dir", error::kAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextLineReader reader(files);
    EXPECT_EQ(errorOf([&] { reader.open(c.name); }), c.error);
  }
  EXPECT_EQ(files.openCount(), 0);
}

TEST(TextLineReaderTest, ClosedReaderRaises52AndCloseIsHarmless) {
  MemoryFileSystem files;
  TextLineReader reader(files);
  reader.close();
  EXPECT_EQ(errorOf([&] { reader.atEnd(); }), error::kNotOpen);
  EXPECT_EQ(errorOf([&] { reader.readLine(); }), error::kNotOpen);
}

TEST(TextLineReaderTest, FindsAFileWhateverTheCaseOfItsName) {
  MemoryFileSystem files;
  files.addDirectory("Node1");
  files.addFile("Node1/DOOR.SYS", "x\r\n");
  EXPECT_EQ(readAll(files, "node1/door.sys"), std::vector<Line>{"x"});
}

TEST(TextLineReaderTest, ReadFailureRaisesItsNumberAndClosesOnDestruction) {
  MemoryFileSystem files;
  files.addFile("F", std::string(200, 'a'));
  files.failCall(4, error::kMediaError);  // path lookup, open, first block, second block
  {
    TextLineReader reader(files);
    reader.open("F");
    EXPECT_EQ(errorOf([&] { reader.readLine(); }), error::kMediaError);
  }
  EXPECT_EQ(files.openCount(), 0);
}

}  // namespace
}  // namespace droptune
