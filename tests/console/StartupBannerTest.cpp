/*
 * Checks the startup banner first as bytes and then as a picture. The bytes that
 * StartupBanner::show() writes to a recording sink must equal a golden stream whose size and
 * SHA-256 digest are fixed here. For the picture, tmux draws the stream over a screen filled with
 * known letters; the banner's rows, the cells around it and the final cursor are then compared.
 */
#include "console/StartupBanner.h"

#include <gtest/gtest.h>
#include <nettle/sha2.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/Line.h"
#include "console/BannerTable.h"
#include "platform/posix/StandardOutput.h"
#include "support/BannerPicture.h"
#include "support/RecordingSink.h"
#include "support/TmuxScreen.h"

namespace droptune {
namespace {

using droptune::testing::BannerPicture;
using droptune::testing::RecordingSink;
using droptune::testing::TerminalCell;
using droptune::testing::TmuxScreen;

Line bannerStream() {
  RecordingSink console;
  StartupBanner::show(console);
  return console.bytes();
}

std::string sha256(const std::string& bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  std::string hex;
  for (const std::uint8_t byte : digest) {
    // Two hex digits and the terminator that snprintf() adds.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

// The golden file pins the stream; its digest pins the golden file.
TEST(StartupBannerTest, WritesTheStreamOfTheGoldenFile) {
  const std::string golden = BannerPicture::stream();
  EXPECT_EQ(golden.size(), 2187u);
  EXPECT_EQ(sha256(golden), "2acfafca57d8f99a2453ff62d2b242a4922cd2d7310b7993e2e295fd372a71e5");

  RecordingSink console;
  StartupBanner::show(console);
  EXPECT_EQ(console.bytes(), golden);
  // The whole banner must reach the sink in a single write.
  EXPECT_EQ(console.writes(), 1);
}

// Every cell a letter for its row, yellow on red, then the cursor and
// colours somewhere else entirely: the banner must not depend on them, and
// every cell it must not touch keeps its letter.
std::string filledScreen() {
  std::string bytes = "\x1b[0;33;41m";
  for (int row = 1; row <= 25; ++row) {
    const char letter = static_cast<char>('a' + row - 1);
    // Each row gets its own cursor position, so the fill does not depend on how the terminal wraps
    // after column 80. Row 1 is all 'a', row 25 all 'y'.
    bytes += "\x1b[" + std::to_string(row) + ";1H" + std::string(80, letter);
  }
  return bytes + "\x1b[12;40H\x1b[1;5;35;46m";
}

bool untouched(const TerminalCell& cell, int row) {
  // Colours 3 and 1 are the yellow and red that filledScreen() sets with 33 and 41.
  return cell.glyph == std::string(1, static_cast<char>('a' + row - 1)) && cell.foreground == 3 &&
         cell.background == 1 && !cell.bold;
}

void expectBannerPicture(const TmuxScreen& screen) {
  for (int row = BannerPicture::kFirstRow; row <= BannerPicture::kLastRow; ++row) {
    EXPECT_EQ(BannerPicture::seenRow(screen, row), BannerPicture::expectedRow(row))
        << "row " << row;
  }
  for (int row = 1; row <= 25; ++row) {
    const bool outside = row < BannerPicture::kFirstRow || row > BannerPicture::kLastRow;
    // Rows above and below the banner are checked from column 1, rows of the banner only in column
    // 80.
    for (int column = outside ? 1 : 80; column <= 80; ++column) {
      EXPECT_TRUE(untouched(screen.cell(row, column), row))
          << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(StartupBannerTest, TerminalShowsThePanelsAndLeavesTheRestAlone) {
  if (!TmuxScreen::available()) GTEST_SKIP() << "tmux is not available";
  Line withoutLineEnds;
  // The picture must come out the same when nothing separates the chunks.
  for (std::string_view chunk : BannerTable::chunks()) withoutLineEnds += chunk;
  const struct {
    const char* name;
    Line stream;
  } variants[] = {{"as written", bannerStream()}, {"without line ends", withoutLineEnds}};

  for (const auto& variant : variants) {
    SCOPED_TRACE(variant.name);
    const std::string bytes =
        filledScreen() + posix::StandardOutput::forUtf8Terminal(variant.stream);
    const TmuxScreen screen = TmuxScreen::show(bytes, 80, 25);
    // Without a finished screen the cell comparisons below would mean nothing.
    ASSERT_TRUE(screen.finished());
    expectBannerPicture(screen);
  }
}

}  // namespace
}  // namespace droptune
