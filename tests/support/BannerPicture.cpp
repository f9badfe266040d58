#include "support/BannerPicture.h"

#include <iterator>
#include <stdexcept>
#include <vector>

#include "base/Cp437.h"
#include "console/BannerTable.h"
#include "support/TempDirectory.h"

namespace droptune::testing {
namespace {

const char* const kPicture[] = {
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~[===============================================================]~~~~~~~",
    "~~~~~~|[======Kestrelix Utility DROPTUNE is Altering your DOOR.SYS=====]~~~~~~~",
    "~~~~~~|[========================as Programmed.=========================]~~~~~~~",
    "~~~~~~|[======If you find this program useful and continue to use======]~~~~~~~",
    "~~~~~~|[=================it, please send a $5 Spot to:=================]~~~~~~~",
    "~~~~~~|[===============================================================]~~~~~~~",
    "~~~~~~^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~[==@@@@@@@@@@@@@@@@@@@@]~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~~~|[==@@@@@@@@@@@@@@@@@@@@]~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~~~|[==@@@@@@@@@@@@@@@@@@@@]~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~~~|[==@@@@@@@@@@@@@@@@@@@@]~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~~~|[==@@@@@@@@@@@@@@@@@@@@]~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~~~^^^^^^^^^^^^^^^^^^^^^^^~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~~[===and feel EXTRA Good about yourself.===]~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~|[=otherwise, the guilt will be unbearable.]~~~~~~~~~~~~~~~~~~",
    "~~~~~~~~~~~~~~~~~^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^~~~~~~~~~~~~~~~~~~~~",
};
static_assert(std::size(kPicture) == BannerPicture::kLastRow - BannerPicture::kFirstRow + 1);

constexpr int kBlue = 4;
constexpr int kLightGrey = 7;
constexpr int kWhite = 15;
constexpr int kDarkGrey = 8;
constexpr int kBlack = 0;

struct ExpectedCell {
  std::string glyph;
  int foreground;  // as shown; -1 where a blank's foreground does not show
  int background;
};

ExpectedCell expectedCell(const std::string& picture, int row, int column) {
  const auto at = static_cast<std::size_t>(column - 1);
  switch (picture[at]) {
    case '~':
      return {" ", -1, kBlue};
    case '=':
      return {" ", -1, kLightGrey};
    case '[':
      return {cp437ToUtf8(0xDD), kWhite, kLightGrey};
    case ']':
      return {cp437ToUtf8(0xDE), kDarkGrey, kLightGrey};
    case '|':
      return {cp437ToUtf8(0xDB), kBlack, kBlue};
    case '^':
      return {cp437ToUtf8(0xDF), kBlack, kBlue};
    case '@': {
      const std::string_view line = BannerTable::kAddressLines.at(row - 10);
      return {std::string(1, line.at(at - picture.find('@'))), kBlack, kLightGrey};
    }
    default:
      return {std::string(1, picture[at]), kBlack, kLightGrey};
  }
}

bool shows(const TerminalCell& cell, const ExpectedCell& expected) {
  return cell.glyph == expected.glyph && cell.shownBackground() == expected.background &&
         (expected.foreground < 0 || cell.shownForeground() == expected.foreground) && !cell.blink;
}

}  // namespace

std::string BannerPicture::stream() {
  return readFileBytes(std::string(DROPTUNE_SOURCE_DIR) + "/tests/console/StartupBanner.golden");
}

std::string BannerPicture::expectedRow(int row) {
  if (row < kFirstRow || row > kLastRow) throw std::out_of_range("row outside the banner");
  return kPicture[row - kFirstRow];
}

std::string BannerPicture::seenRow(const TmuxScreen& screen, int row) {
  const std::string picture = expectedRow(row);
  std::string seen;
  for (int column = 1; column <= static_cast<int>(picture.size()); ++column) {
    const bool match = shows(screen.cell(row, column), expectedCell(picture, row, column));
    seen += match ? picture[static_cast<std::size_t>(column - 1)] : '?';
  }
  return seen;
}

}  // namespace droptune::testing
