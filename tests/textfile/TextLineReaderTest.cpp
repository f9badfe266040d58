/*
 * Feeds byte strings from an in-memory file system to TextLineReader and checks the lines, the
 * format, the error numbers and the count of block reads. The usual path is to add a file, open it
 * by name and call readLine until atEnd is true. The format is checked only after the last line,
 * because a late CR can still turn a file of LF lines into a DOS one. Each test builds its own
 * file system, so no read or open count carries over.
 */
#include "textfile/TextLineReader.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "support/DropFileText.h"
#include "support/ErrorOf.h"
#include "support/MemoryFileSystem.h"

namespace droptune {
namespace {

using testing::errorOf;
using testing::joinLines;
using testing::MemoryFileSystem;
using testing::Op;

// Opens and drains a file in one go. The reader lives only inside this call, so tests that need
// the format or a second atEnd build their own.
std::vector<Line> readAll(MemoryFileSystem& files, const std::string& name = "F") {
  TextLineReader reader(files);
  reader.open(name);
  std::vector<Line> lines;
  while (!reader.atEnd()) lines.push_back(reader.readLine());
  return lines;
}

TEST(TextLineReaderTest, SplitsLinesByTheFormatOfTheFile) {
  // The 127 x's fill offsets 0 to 126, so the CR is the last byte of a 128-byte block and its LF
  // the first byte of the next.
  const std::string crAtBlockEnd = std::string(127, 'x') + "\r\n" + "next";
  const std::string lfAtBlockEnd = std::string(127, 'x') + "\n" + "next";
  constexpr TextFormat dos = TextFormat::kDos;
  constexpr TextFormat unix = TextFormat::kUnix;
  // Rules behind the rows: CR LF, a lone CR and a lone LF each end one line, and a line end at the
  // end of the file adds no empty line. The format is kUnix only if there is an LF and no CR
  // before the first Ctrl-Z; with no line end at all it is kDos.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Line> lines;
    TextFormat format;
  } cases[] = {
      // clang-format off
      {"empty file", "", {}, dos},
      {"crlf alone", "\r\n", {""}, dos},
      {"lone cr", "one\rtwo", {"one", "two"}, dos},
      {"cr cr lf", "one\r\r\ntwo\r\n", {"one", "", "two"}, dos},
      {"last line without end", "a\r\nlast", {"a", "last"}, dos},
      {"long line, then short ones", "abcdef\r\nab\r\n\r\nx", {"abcdef", "ab", "", "x"}, dos},
      {"ctrl-z ends the file", "a\r\n\x1A" "b\r\n", {"a"}, dos},
      {"ctrl-z inside a line", "ab\x1A" "cd\r\n", {"ab"}, dos},
      {"starts with ctrl-z", "\x1A" "a\r\n", {}, dos},
      {"cr at block end, lf in next block", crAtBlockEnd, {std::string(127, 'x'), "next"}, dos},
      {"other bytes pass", std::string("\t\x01\xFF\x80 \r\n", 7), {std::string("\t\x01\xFF\x80 ", 5)},
       dos},
      {"no line end at all", "abc", {"abc"}, dos},
      {"lf only", "a\nb\nc\n", {"a", "b", "c"}, unix},
      {"lf only, last line without end", "a\n\nb", {"a", "", "b"}, unix},
      {"lf alone", "\n", {""}, unix},
      {"lf at block end", lfAtBlockEnd, {std::string(127, 'x'), "next"}, unix},
      {"lf lines, ctrl-z before the only cr", "a\nb\n\x1A" "c\r\n", {"a", "b"}, unix},
      {"lf lines up to a late cr", "a\nb\nc\r\nd\n", {"a", "b", "c", "d"}, dos},
      {"cr lf lines with a lone lf", "a\r\nb\nc\r\n", {"a", "b", "c"}, dos},
      {"lf lines with a lone cr", "a\nb\rc\n", {"a", "b", "c"}, dos},
      {"lf then cr: two line ends", "a\n\rb", {"a", "", "b"}, dos},
      {"door kit's write-back: cr lf lines, then lf ones", "a\r\nb\r\nc\nd\n",
       {"a", "b", "c", "d"}, dos},
      {"last line ends in a bare lf", "a\r\nb\r\nlast\n", {"a", "b", "last"}, dos},
      {"cr lf, lf at block end", "a\r\n" + std::string(124, 'x') + "\nnext\r\n",
       {"a", std::string(124, 'x'), "next"}, dos},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.addFile("F", c.bytes);
    TextLineReader reader(files);
    reader.open("F");
    std::vector<Line> lines;
    while (!reader.atEnd()) lines.push_back(reader.readLine());
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(reader.format(), c.format);

    // Into one string kept from line to line: nothing of a longer line
    // before may stay behind.
    TextLineReader reusing(files);
    reusing.open("F");
    std::vector<Line> reused;
    // Starts out longer than the short lines, so a reader that overwrote only the front of the
    // string would fail on the first line already.
    Line line = "left over from before";
    while (!reusing.atEnd()) {
      reusing.readLine(line);
      reused.push_back(line);
    }
    EXPECT_EQ(reused, c.lines);
  }
}

// A CR that makes the file DOS can lie far beyond the first LF: past a
// line's length of bytes, and past the bytes kept while looking for it.
TEST(TextLineReaderTest, LearnsTheFormatFarIntoTheFile) {
  std::string lfLines;
  for (int k = 0; k < 10000; ++k) lfLines += "line " + std::to_string(k) + "\n";
  // The text is 98,890 bytes: 60,000 for "line " and the LFs, 38,890 for the digits. Were
  // kMaxLineLength raised to half of that or more, the file would no longer reach far enough, so
  // the test stops here.
  ASSERT_GT(lfLines.size(), 2 * kMaxLineLength);
  std::vector<Line> expected;
  for (int k = 0; k < 10000; ++k) expected.push_back("line " + std::to_string(k));
  // The reader is gone once the lines are returned, so its format leaves through the reference,
  // taken after the last line.
  const auto readWithFormat = [](const std::string& bytes, TextFormat& format) {
    MemoryFileSystem files;
    files.addFile("F", bytes);
    TextLineReader reader(files);
    reader.open("F");
    std::vector<Line> lines;
    while (!reader.atEnd()) lines.push_back(reader.readLine());
    format = reader.format();
    return lines;
  };
  // Set to the opposite of the first expected result, so a value left untouched cannot pass.
  TextFormat format = TextFormat::kDos;
  EXPECT_EQ(readWithFormat(lfLines, format), expected);
  EXPECT_EQ(format, TextFormat::kUnix);

  // The only CR comes at offset 98,894, after 10,000 LFs; the lines already read must stay the
  // same while the format becomes kDos.
  std::vector<Line> withLast = expected;
  withLast.push_back("last");
  EXPECT_EQ(readWithFormat(lfLines + "last\r\n", format), withLast);
  EXPECT_EQ(format, TextFormat::kDos);

  // LF exactly where the kept bytes end.
  const std::string first(kMaxLineLength, 'x');
  // The first line has exactly kMaxLineLength bytes, the longest allowed, and its LF is the first
  // line end in the file.
  std::vector<Line> afterLong = expected;
  afterLong.insert(afterLong.begin(), first);
  EXPECT_EQ(readWithFormat(first + "\n" + lfLines, format), afterLong);
  EXPECT_EQ(format, TextFormat::kUnix);

  MemoryFileSystem files;  // one line too long, far into the file
  files.addFile("F", lfLines + std::string(kMaxLineLength + 1, 'x') + "\r\n");
  EXPECT_EQ(errorOf([&] { readAll(files); }), error::kLineTooLong);
}

TEST(TextLineReaderTest, ShortReadsFromTheFileSystemGiveTheSameLines) {
  MemoryFileSystem files;
  files.addFile("F", "alpha\r\nbe\rta\r\r\ngamma\x1Aomega");
  // Pieces of three bytes split the first CR LF: the CR is at offset 5, the end of the second
  // piece, and the LF starts the third. A short read must not be taken for the end of the file.
  files.capReads(3);
  EXPECT_EQ(readAll(files), (std::vector<Line>{"alpha", "be", "ta", "", "gamma"}));
}

TEST(TextLineReaderTest, ReadsOneBlockPerRequest) {
  MemoryFileSystem files;
  files.addFile("F", std::string(300, 'a') + "\r\n");
  readAll(files);
  // 302 bytes: blocks at 0, 128, 256, then the read that finds the end.
  EXPECT_EQ(files.count(Op::kReadAt), 4);
}

// Short lines of every length, so that each line end (CR LF split too) comes
// to lie at each place around a block's end; as views they are the same
// lines, and the file is still read once, block by block.
TEST(TextLineReaderTest, ViewsOfShortLinesAcrossBlocks) {
  std::string bytes;
  std::vector<Line> expected;
  // Lengths run from 0 to 12 and start over, while the letter changes with each line, so a lost or
  // doubled line shows up.
  for (int k = 0; k < 400; ++k) {
    expected.push_back(
        std::string(static_cast<std::size_t>(k % 13), static_cast<char>('a' + k % 26)));
    // A lone CR only before a line that is not empty, where it cannot be
    // read as a CR LF.
    const bool loneCr = k % 7 == 6 && (k + 1) % 13 != 0;
    bytes += expected.back() + (k % 5 == 4 ? "\n" : loneCr ? "\r" : "\r\n");
  }
  MemoryFileSystem files;
  files.addFile("F", bytes);
  TextLineReader reader(files);
  reader.open("F");
  std::vector<Line> lines;
  // Handed to every call again, so emplace_back has to copy each view into a Line of its own
  // before the next read.
  Line spare;
  while (!reader.atEnd()) lines.emplace_back(reader.readLineView(spare));
  EXPECT_EQ(lines, expected);
  // The file has 3,063 bytes: 23 full blocks, one of 119 bytes and the read that finds the end, 25
  // in all. The sum holds only while the size is no multiple of the block size.
  EXPECT_EQ(files.count(Op::kReadAt),
            static_cast<int>(bytes.size() / TextLineReader::kBlockSize) + 2);
}

TEST(TextLineReaderTest, ReadsAUnixFileOnceAsItLearnsItsFormat) {
  MemoryFileSystem files;
  // With no CR anywhere, the format is settled only at the end of the file. Three blocks and the
  // read at the end make four, so the search for a CR must not read anything twice.
  files.addFile("F", joinLines(std::vector<std::string>(30, "0123456789"), "\n"));  // 330 bytes
  EXPECT_EQ(readAll(files).size(), 30u);
  EXPECT_EQ(files.count(Op::kReadAt), 4);
}

TEST(TextLineReaderTest, LineLengthLimit) {
  MemoryFileSystem files;
  // The limit counts the text alone: this file is two bytes longer than kMaxLineLength and still
  // passes.
  files.addFile("ok", std::string(kMaxLineLength, 'x') + "\r\n");
  files.addFile("long", std::string(kMaxLineLength + 1, 'x') + "\r\n");
  EXPECT_EQ(readAll(files, "ok").at(0).size(), kMaxLineLength);
  EXPECT_EQ(errorOf([&] { readAll(files, "long"); }), error::kLineTooLong);
}

TEST(TextLineReaderTest, ReadingAtTheEndRaises62AndAtEndStaysTrue) {
  MemoryFileSystem files;
  // Split in two because a hex escape takes in every hex digit after it, and the b is one.
  files.addFile("F",
                "a\x1A"
                "b");
  TextLineReader reader(files);
  reader.open("F");
  EXPECT_EQ(reader.readLine(), "a");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(errorOf([&] { reader.readLine(); }), error::kInputPastEnd);
}

TEST(TextLineReaderTest, OpenRefusals) {
  MemoryFileSystem files;
  // This file does exist, so the refusal below comes from the "?" in the name and not from a
  // failed search.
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
  // None of the eight refusals may leave a file open.
  EXPECT_EQ(files.openCount(), 0);
}

TEST(TextLineReaderTest, ClosedReaderRaises52AndCloseIsHarmless) {
  MemoryFileSystem files;
  TextLineReader reader(files);
  // Closing a reader that was never opened raises nothing.
  reader.close();
  EXPECT_EQ(errorOf([&] { reader.atEnd(); }), error::kNotOpen);
  EXPECT_EQ(errorOf([&] { reader.readLine(); }), error::kNotOpen);
}

TEST(TextLineReaderTest, FindsAFileWhateverTheCaseOfItsName) {
  MemoryFileSystem files;
  // Both the directory and the file differ in case from the name asked for.
  files.addDirectory("Node1");
  files.addFile("Node1/DOOR.SYS", "x\r\n");
  EXPECT_EQ(readAll(files, "node1/door.sys"), std::vector<Line>{"x"});
}

TEST(TextLineReaderTest, ReadFailureRaisesItsNumberAndClosesOnDestruction) {
  MemoryFileSystem files;
  // The first 128 bytes hold no line end, so readLine cannot finish without the second block, the
  // one that fails.
  files.addFile("F", std::string(200, 'a'));
  files.failNth(Op::kReadAt, 2, error::kMediaError);  // the second block
  {
    // Never closed by hand: the end of this scope must release the file even after the failed
    // read.
    TextLineReader reader(files);
    reader.open("F");
    EXPECT_EQ(errorOf([&] { reader.readLine(); }), error::kMediaError);
  }
  EXPECT_EQ(files.openCount(), 0);
}

}  // namespace
}  // namespace droptune
