/*
 * Checks TextLineWriter on its two targets, a console sink that records write requests and a named
 * file that gets replaced. Texts and lines must arrive in call order, each line with the line end
 * of the format in force at that moment, CR LF until setFormat changes it. File contents are
 * compared after close. A refused name raises from the constructor, a write after close from the
 * write itself.
 */
#include "textfile/TextLineWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ErrorNumber.h"
#include "support/ErrorOf.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingInterrupts.h"
#include "support/RecordingSink.h"

namespace droptune {
namespace {

using testing::errorOf;
using testing::MemoryFileSystem;
using testing::RecordingInterrupts;
using testing::RecordingSink;

TEST(TextLineWriterTest, ConsoleGetsOneWriteRequestPerTextAndPerLineEnd) {
  RecordingSink console;
  TextLineWriter writer(console);
  writer.writeLine("\x1b[0m");
  writer.writeLine("");
  writer.writeText("");
  writer.writeText("tail");
  writer.close();
  EXPECT_EQ(console.bytes(), "\x1b[0m\r\n\r\ntail");
  // The first line takes two requests, text and line end, the empty line one and "tail" one; the
  // empty text takes none.
  EXPECT_EQ(console.writes(), 4);
}

TEST(TextLineWriterTest, UnixLinesEndInLf) {
  RecordingSink console;
  TextLineWriter writer(console);
  writer.writeLine("a");
  // Applies to later lines only; "a" keeps its CR LF.
  writer.setFormat(TextFormat::kUnix);
  writer.writeLine("c");
  writer.writeLine("");
  EXPECT_EQ(console.bytes(), "a\r\nc\n\n");
}

// Lines one at a time or many at once, a file beside the original or one
// rewritten in place gets the bytes in the order written.
TEST(TextLineWriterTest, AReplacedFileGetsTextsAndLinesInOrder) {
  const std::vector<Line> lines = {"cd", std::string(300, 'L'), ""};
  // These 621 bytes replace 500 old ones, so an "o" left anywhere would show.
  const std::string expected = "ab\r\ncd\r\n" + lines[1] + "\r\n\r\ncd\n" + lines[1] + "\n\ntail";
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "beside");
    MemoryFileSystem files;
    RecordingInterrupts interrupts(files);
    files.addDirectory("node");
    files.addFile("node/DOOR.SYS", std::string(500, 'o'));
    // A read-only directory takes no new file beside the original, which forces the rewrite in
    // place.
    files.setReadOnlyDirectory("node", inPlace);
    TextLineWriter writer(files, interrupts, "node/DOOR.SYS");
    writer.writeText("a");
    writer.writeLine("b");
    writer.writeLines(lines);
    writer.setFormat(TextFormat::kUnix);
    writer.writeLines(lines);
    // An empty list adds nothing, not even a line end.
    writer.writeLines({});
    writer.writeText("tail");
    writer.close();
    EXPECT_EQ(files.contents("node/DOOR.SYS"), expected);
  }
}

TEST(TextLineWriterTest, RefusedNamesLeaveFilesAlone) {
  const std::pair<const char*, int> cases[] = {{"RO", error::kAccessDenied},
                                               {"nodir/F", error::kPathNotFound},
                                               {"F?", error::kBadFileName},
                                               {"", error::kBadFileName}};
  for (const auto& [name, number] : cases) {
    SCOPED_TRACE(name);
    MemoryFileSystem files;
    RecordingInterrupts interrupts;
    files.addFile("RO", "keep", 0444);
    EXPECT_EQ(errorOf([&] { TextLineWriter writer(files, interrupts, name); }), number);
    // The refused file must also leave no new one behind, under any name.
    EXPECT_EQ(files.files(), std::vector<std::string>{"RO"});
    EXPECT_EQ(files.contents("RO"), "keep");
  }
}

TEST(TextLineWriterTest, WritingWhenClosedRaises52) {
  RecordingSink console;
  TextLineWriter writer(console);
  writer.close();
  EXPECT_EQ(errorOf([&] { writer.writeText("x"); }), error::kNotOpen);
  // An empty line still has a line end to write, so it is refused like any text.
  EXPECT_EQ(errorOf([&] { writer.writeLine(""); }), error::kNotOpen);
  // A second close raises nothing and writes nothing.
  writer.close();
  EXPECT_EQ(console.bytes(), "");
}

}  // namespace
}  // namespace droptune
