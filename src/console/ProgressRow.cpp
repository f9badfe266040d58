#include "console/ProgressRow.h"

#include <array>
#include <string_view>

#include "console/TextScreen.h"
#include "platform/TickClock.h"

namespace droptune {
namespace {

constexpr int kRow = 19;
constexpr int kBarCells = 79;  // column 80 of the row keeps what it had
constexpr int kBarBackground = 1;
constexpr int kMarkForeground = 15;
constexpr int kMarkBackground = 0;
constexpr int kBorder = 0;
constexpr int kFirstBlocks = 4;
constexpr double kPauseSeconds = 0.02;
constexpr int kDoneColumn = 36;
constexpr char kDoneMarker[] = "\xB0 DONE \xB2";
// The bar's blanks as constant data: no string to build on every run.
constexpr auto kBarBlanks = [] {
  std::array<char, kBarCells> blanks{};
  blanks.fill(' ');
  return blanks;
}();

}  // namespace

ProgressRow::ProgressRow(TextScreen& screen) : screen_(screen) {}

void ProgressRow::clearScreen() { screen_.clear(); }

void ProgressRow::begin() {
  screen_.moveTo(kRow, 1);
  screen_.setColors(std::nullopt, kBarBackground);
  screen_.putText(std::string_view(kBarBlanks.data(), kBarBlanks.size()));
  screen_.moveTo(kRow, 1);
  screen_.setColors(kMarkForeground, kMarkBackground, kBorder);
  screen_.putText(Line(kFirstBlocks, kBlock));
}

void ProgressRow::message(const std::vector<Line>& pieces) {
  for (const Line& piece : pieces) screen_.putText(piece);
  screen_.newLine();
}

void ProgressRow::mark(char character) { screen_.putCharacter(character); }

void ProgressRow::pause() {
  // Shorter than half a tick: the screen would wait for none, once per rule.
  if constexpr (kPauseSeconds * TickClock::kTicksPerSecond < 0.5) return;
  screen_.pause(kPauseSeconds);
}

int ProgressRow::column() const { return screen_.cursorColumn(); }

void ProgressRow::done() {
  screen_.moveTo(kRow, kDoneColumn);
  screen_.putText(kDoneMarker);
  screen_.newLine();
}

}  // namespace droptune
