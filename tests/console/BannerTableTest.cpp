#include "console/BannerTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace droptune {
namespace {

// The chunks written out a second time, in a compact notation: ESC "[u" is
// the byte 0x1B and the quoted characters, "text" the characters, n spaces,
// n x 0xHH a run of one byte, 0xHH a single byte, and address line k
// (characters a to b) a piece of the middle panel's address.
struct ChunkNotation {
  std::size_t bytes;
  const char* content;
};

const ChunkNotation kChunkNotations[] = {
    {186, R"(ESC "[2;1H", ESC "[0;30;44m", 79 spaces, ESC "[3;1H", 7 spaces, ESC "[1;37;47m", 0xDD, 59 spaces, ESC "[40m", ESC "[s")"},
    {200, R"(ESC "[u", ESC "[47m", 4 spaces, ESC "[30m", 0xDE, ESC "[44m", 7 spaces, ESC "[4;1H", 6 spaces, ESC "[0;30;44m", 0xDB, ESC "[1;37;47m", 0xDD, 6 spaces, ESC "[0;30;47m", "Kestrelix Utility DROPTUNE is Altering your DOOR.SYS", 5 spaces, ESC "[1m", 0xDE, ESC "[44m", 7 spaces, ESC "[5;1H", 6 spaces, ESC "[0;30;44m", 0xDB, ESC "[1;37;47m", 0xDD, 4 spaces, ESC "[40m", ESC "[s")"},
    {200, R"(ESC "[u", ESC "[47m", 20 spaces, ESC "[0;30;47m", "as Programmed.", 25 spaces, ESC "[1m", 0xDE, ESC "[44m", 7 spaces, ESC "[6;1H", 6 spaces, ESC "[0;30;44m", 0xDB, ESC "[1;37;47m", 0xDD, 6 spaces, ESC "[0;30;47m", "If you find this program useful and continue to", 1 space, ESC "[40m", ESC "[s")"},
    {200, R"(ESC "[u", ESC "[47m", "use", 6 spaces, ESC "[1m", 0xDE, ESC "[44m", 7 spaces, ESC "[7;1H", 6 spaces, ESC "[0;30;44m", 0xDB, ESC "[1;37;47m", 0xDD, 17 spaces, ESC "[0;30;47m", "it, please send a $5 Spot to:", 17 spaces, ESC "[1m", 0xDE, ESC "[44m", 7 spaces, ESC "[8;1H", 6 spaces, ESC "[0;30;44m", 0xDB, ESC "[1;37;47m", 0xDD, ESC "[40m", ESC "[s")"},
    {200, R"(ESC "[u", ESC "[47m", 63 spaces, ESC "[30m", 0xDE, ESC "[44m", 7 spaces, ESC "[9;1H", 6 spaces, ESC "[0;30;44m", 64 x 0xDF, 9 spaces, ESC "[10;1H", 1 space, ESC "[40m", ESC "[s")"},
    {200, R"(ESC "[u", ESC "[44m", 26 spaces, ESC "[1;37;47m", 0xDD, 2 spaces, ESC "[0;30;47m", address line 1, ESC "[1m", 0xDE, ESC "[44m", 28 spaces, ESC "[11;1H", 26 spaces, ESC "[0;30;44m", 0xDB, ESC "[1;37;47m", 0xDD, 2 spaces, ESC "[0;30;47m", address line 2 characters 1 to 10, ESC "[40m", ESC "[s")"},
    {200, R"(ESC "[u", ESC "[47m", address line 2 characters 11 to 20, ESC "[1m", 0xDE, ESC "[44m", 28 spaces, ESC "[12;1H", 26 spaces, ESC "[0;30;44m", 0xDB, ESC "[1;37;47m", 0xDD, 2 spaces, ESC "[0;30;47m", address line 3, ESC "[1m", 0xDE, ESC "[44m", 28 spaces, ESC "[13;1H", 4 spaces, ESC "[40m", ESC "[s")"},
    {200, R"(ESC "[u", ESC "[44m", 22 spaces, ESC "[0;30;44m", 0xDB, ESC "[1;37;47m", 0xDD, 2 spaces, ESC "[0;30;47m", address line 4, ESC "[1m", 0xDE, ESC "[44m", 28 spaces, ESC "[14;1H", 26 spaces, ESC "[0;30;44m", 0xDB, ESC "[1;37;47m", 0xDD, 2 spaces, ESC "[0;30;47m", "BBS", ESC "[40m", ESC "[s")"},
    {192, R"(ESC "[u", ESC "[47m", address line 5 characters 4 to 20, ESC "[1m", 0xDE, ESC "[44m", 28 spaces, ESC "[15;1H", 26 spaces, ESC "[0;30;44m", 23 x 0xDF, 30 spaces, ESC "[16;1H", 18 spaces, ESC "[40m", ESC "[s")"},
    {198, R"(ESC "[u", ESC "[1;37;47m", 0xDD, 3 spaces, ESC "[0;30;47m", "and feel EXTRA Good about yourself.", 3 spaces, ESC "[1m", 0xDE, ESC "[44m", 18 spaces, ESC "[17;1H", 17 spaces, ESC "[0;30;44m", 0xDB, ESC "[1;37;47m", 0xDD, 1 space, ESC "[0;30;47m", "otherwise, the guilt will be unbearable.", ESC "[40m", ESC "[s")"},
    {191, R"(ESC "[u", ESC "[47m", ESC "[1m", 0xDE, ESC "[44m", 18 spaces, ESC "[18;1H", 17 spaces, ESC "[0;30;44m", 42 x 0xDF, 20 spaces, ESC "[19;1H", ESC "[20;1H", ESC "[21;1H", ESC "[22;1H", ESC "[23;1H", ESC "[24;1H", ESC "[25;1H", ESC "[0m", ESC "[255D")"},
};

// Reads the notation above; a malformed item fails the test.
class NotationReader {
 public:
  explicit NotationReader(std::string_view text) : text_(text) {}

  Line bytes() {
    Line result;
    while (skipSeparators()) result += item();
    return result;
  }

 private:
  bool skipSeparators() {
    while (at_ < text_.size() && (text_[at_] == ',' || text_[at_] == ' ')) ++at_;
    return at_ < text_.size();
  }

  Line item() {
    if (take("ESC ")) return "\x1b" + quoted();
    if (text_[at_] == '"') return quoted();
    if (take("0x")) return Line(1, static_cast<char>(hex()));
    if (take("address line ")) return addressPiece();
    const std::size_t count = number();
    if (take(" spaces") || take(" space")) return Line(count, ' ');
    if (take(" x 0x")) return Line(count, static_cast<char>(hex()));
    ADD_FAILURE() << "unreadable item at: " << text_.substr(at_);
    at_ = text_.size();
    return {};
  }

  Line addressPiece() {
    const std::string_view line = BannerTable::kAddressLines.at(number() - 1);
    if (!take(" characters ")) return Line(line);
    const std::size_t first = number();
    take(" to ");
    const std::size_t last = number();
    return Line(line.substr(first - 1, last - first + 1));
  }

  bool take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  Line quoted() {
    const std::size_t end = text_.find('"', at_ + 1);
    Line inside(text_.substr(at_ + 1, end - at_ - 1));
    at_ = end + 1;
    return inside;
  }

  std::size_t number() {
    std::size_t value = 0;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      value = value * 10 + static_cast<std::size_t>(text_[at_++] - '0');
    }
    return value;
  }

  int hex() {
    const int value = std::stoi(std::string(text_.substr(at_, 2)), nullptr, 16);
    at_ += 2;
    return value;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

TEST(BannerTableTest, EveryChunkHasItsLengthAndItsBytes) {
  const std::vector<Line> chunks = BannerTable::chunks();
  ASSERT_EQ(chunks.size(), BannerTable::kChunkCount);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "chunk " << i + 1);
    EXPECT_EQ(chunks[i].size(), kChunkNotations[i].bytes);
    EXPECT_EQ(chunks[i], NotationReader(kChunkNotations[i].content).bytes());
  }
}

TEST(BannerTableTest, StreamWithLineEndsIs2187Bytes) {
  std::size_t total = 0;
  for (const Line& chunk : BannerTable::chunks()) total += chunk.size();
  EXPECT_EQ(total, 2167u);
  EXPECT_EQ(total + 2 * (BannerTable::kChunkCount - 1), 2187u);
}

// The framing keeps the picture independent of the cursor and colours in
// force before, and lets the line ends between chunks leave no trace.
TEST(BannerTableTest, ChunksAreFramedBySaveAndRestore) {
  const std::vector<Line> chunks = BannerTable::chunks();
  const char* const kReopening[] = {"[47m", "[47m", "[47m", "[47m", "[44m",
                                    "[47m", "[44m", "[47m", "[1;37;47m", "[47m"};
  EXPECT_TRUE(chunks.front().starts_with("\x1b[2;1H\x1b[0;30;44m"));
  for (std::size_t i = 0; i + 1 < chunks.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "boundary after chunk " << i + 1);
    EXPECT_TRUE(chunks[i].ends_with("\x1b[40m\x1b[s"));
    EXPECT_TRUE(chunks[i + 1].starts_with("\x1b[u\x1b" + Line(kReopening[i])));
  }
  EXPECT_TRUE(chunks.back().ends_with(
      "\x1b[19;1H\x1b[20;1H\x1b[21;1H\x1b[22;1H\x1b[23;1H\x1b[24;1H\x1b[25;1H\x1b[0m\x1b[255D"));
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
