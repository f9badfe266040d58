#include "console/BannerTable.h"

#include <gtest/gtest.h>

#include <string>

namespace droptune {
namespace {

// The framing keeps the picture independent of the cursor and colours in
// force before, and lets the line ends between chunks leave no trace.
TEST(BannerTableTest, ChunksAreFramedBySaveAndRestore) {
  const auto chunks = BannerTable::chunks();
  ASSERT_EQ(chunks.size(), BannerTable::kChunkCount);
  const char* const kReopening[] = {"[47m", "[47m", "[47m", "[47m",      "[44m",
                                    "[47m", "[44m", "[47m", "[1;37;47m", "[47m"};
  EXPECT_TRUE(chunks.front().starts_with("\x1b[2;1H\x1b[0;30;44m"));
  for (std::size_t i = 0; i + 1 < chunks.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "boundary after chunk " << i + 1);
    EXPECT_TRUE(chunks[i].ends_with("\x1b[40m\x1b[s"));
    EXPECT_TRUE(chunks[i + 1].starts_with("\x1b[u\x1b" + std::string(kReopening[i])));
  }
  EXPECT_TRUE(chunks.back().ends_with(
      "\x1b[19;1H\x1b[20;1H\x1b[21;1H\x1b[22;1H\x1b[23;1H\x1b[24;1H\x1b[25;1H\x1b[0m\x1b[255D"));
}

// The compiler lays out the written stream; the chunks are views of it.
TEST(BannerTableTest, TheStreamIsTheChunksEachButTheLastEndedByCrLf) {
  std::string joined;
  for (std::string_view chunk : BannerTable::chunks()) {
    EXPECT_GE(chunk.size(), 186u);
    EXPECT_LE(chunk.size(), 200u);
    joined.append(chunk).append("\r\n");
  }
  joined.resize(joined.size() - 2);
  EXPECT_EQ(joined.size(), 2187u);
  EXPECT_EQ(BannerTable::stream(), joined);
}

TEST(BannerTableTest, AddressLinesFillTheirRoles) {
  for (std::string_view line : BannerTable::kAddressLines) {
    SCOPED_TRACE(std::string(line));
    EXPECT_EQ(line.size(), BannerTable::kAddressLength);
    EXPECT_NE(line.front(), ' ');
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
  }
  EXPECT_TRUE(BannerTable::kAddressLines[0].starts_with("Kestrelix"));
  EXPECT_TRUE(BannerTable::kAddressLines[4].starts_with("BBS: "));
}

}  // namespace
}  // namespace droptune
