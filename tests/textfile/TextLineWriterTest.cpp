#include "textfile/TextLineWriter.h"

#include <gtest/gtest.h>

#include "base/ErrorNumber.h"
#include "support/ErrorOf.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingSink.h"

namespace droptune {
namespace {

using testing::errorOf;
using testing::MemoryFileSystem;
using testing::RecordingSink;

struct WriterTest : ::testing::Test {
  MemoryFileSystem files;
  RecordingSink console;
  TextLineWriter writer{files, console};
};

TEST_F(WriterTest, CreateEmptiesAnExistingFileInPlace) {
  files.addFile("F", "old content that is longer\r\n");
  writer.create("F");
  writer.writeLine("new");
  writer.writeLine("");
  writer.writeText("tail");
  writer.close();
  EXPECT_EQ(files.contents("F"), "new\r\n\r\ntail");
  EXPECT_EQ(files.openCount(), 0);
}

TEST_F(WriterTest, OneWriteRequestPerTextAndPerLineEnd) {
  writer.create("NEW");
  writer.writeLine("abc");
  writer.writeLine("");
  writer.writeText("");
  writer.close();
  int writes = 0;
  for (const auto& call : files.history()) writes += call == "write";
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(files.contents("NEW"), "abc\r\n\r\n");
}

TEST_F(WriterTest, ConsoleNamesSelectStandardOutput) {
  for (const char* name : {"CONS:", "cons:", "CoNs:extra"}) {
    SCOPED_TRACE(name);
    TextLineWriter console_writer(files, console);
    console_writer.create(name);
    console_writer.writeLine("\x1b[0m");
    console_writer.close();
  }
  EXPECT_EQ(console.bytes(), "\x1b[0m\r\n\x1b[0m\r\n\x1b[0m\r\n");
  EXPECT_EQ(console.writes(), 6);
  EXPECT_TRUE(files.files().empty());
  EXPECT_EQ(files.callCount(), 0);
}

TEST_F(WriterTest, ConsWithoutColonIsAnOrdinaryFile) {
  writer.create("CONS");
  writer.close();
  EXPECT_TRUE(files.exists("CONS"));
}

TEST_F(WriterTest, RefusalsLeaveFilesAlone) {
  files.addFile("RO", "keep", 0444);
  EXPECT_EQ(errorOf([&] { writer.create("RO"); }), error::kAccessDenied);
  EXPECT_EQ(files.contents("RO"), "keep");
  EXPECT_EQ(errorOf([&] { writer.create("nodir/F"); }), error::kPathNotFound);
  EXPECT_EQ(errorOf([&] { writer.create("F?"); }), error::kBadFileName);
  EXPECT_EQ(errorOf([&] { writer.create(""); }), error::kBadFileName);
  EXPECT_EQ(files.files(), std::vector<std::string>{"RO"});
}

TEST_F(WriterTest, ShortWriteRaises61) {
  writer.create("F");
  files.shortWriteOnCall(files.callCount() + 1, 2);
  EXPECT_EQ(errorOf([&] { writer.writeText("abcdef"); }), error::kDiskFull);
}

TEST_F(WriterTest, WritingWhenClosedRaises52) {
  EXPECT_EQ(errorOf([&] { writer.writeText("x"); }), error::kNotOpen);
  EXPECT_EQ(errorOf([&] { writer.writeLine(""); }), error::kNotOpen);
  writer.close();
}

}  // namespace
}  // namespace droptune
