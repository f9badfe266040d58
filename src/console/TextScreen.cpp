#include "console/TextScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "platform/Display.h"
#include "platform/TickClock.h"

namespace droptune {
namespace {

constexpr int kDefaultRows = 25;
constexpr int kDefaultColumns = 80;
constexpr std::uint8_t kStartAttribute = 7;
constexpr double kLongestPause = 86400.0;

void check(bool valid, ErrorPlace place) {
  if (!valid) throw RunError(error::kBadArgument, place);
}

DisplayChange putAt(int row, int column) {
  DisplayChange change;
  change.kind = DisplayChange::Kind::kPut;
  change.row = row;
  change.column = column;
  return change;
}

// `value` over the `count` cells from `cells` on, copied in doubling runs:
// a row of 80 in seven copies instead of 80 stores.
template <typename Cell>
void fillCells(Cell* cells, std::size_t count, const Cell& value) {
  static_assert(std::is_trivially_copyable_v<Cell>);
  if (count == 0) return;
  cells[0] = value;
  for (std::size_t done = 1; done < count;) {
    const std::size_t step = std::min(done, count - done);
    std::memcpy(static_cast<void*>(cells + done), cells, step * sizeof(Cell));
    done += step;
  }
}

}  // namespace

TextScreen::TextScreen(Display& display, TickClock& clock) : display_(display), clock_(clock) {
  reset(kDefaultRows, kDefaultColumns);
}

void TextScreen::takeOver() {
  const DisplayStart start = display_.takeOver();
  // A display that cannot tell its size is taken as the usual text mode.
  const bool sized = start.rows > 0 && start.columns > 0;
  reset(sized ? start.rows : kDefaultRows, sized ? start.columns : kDefaultColumns);
  const bool inside = start.cursorRow >= 1 && start.cursorRow <= rows_ && start.cursorColumn >= 1 &&
                      start.cursorColumn <= columns_;
  cursorRow_ = inside ? start.cursorRow : 1;
  cursorColumn_ = inside ? start.cursorColumn : 1;
  takenOver_ = true;
}

void TextScreen::release() {
  if (!takenOver_) return;
  takenOver_ = false;
  display_.release(cursorRow_, cursorColumn_);
}

void TextScreen::clear() {
  blankRows(attribute_);
  cursorRow_ = 1;
  cursorColumn_ = 1;
  wrapPending_ = false;
  Changes* changes = startBatch();
  if (changes != nullptr) {
    DisplayChange blank;
    blank.kind = DisplayChange::Kind::kClear;
    blank.attribute = attribute_;
    changes->push_back(blank);
  }
  finish(changes);
}

void TextScreen::moveTo(int row, int column) {
  check(row >= 1 && row <= rows_ && column >= 1 && column <= columns_, ErrorPlace::kScreenMoveTo);
  cursorRow_ = row;
  cursorColumn_ = column;
  wrapPending_ = false;
  finish(startBatch());
}

void TextScreen::setColors(std::optional<int> foreground, std::optional<int> background,
                           std::optional<int> border) {
  if (foreground) {
    check(*foreground >= 0 && *foreground <= 31, ErrorPlace::kScreenForeground);
    const int blink = *foreground >= 16 ? 0x80 : 0;
    attribute_ = static_cast<std::uint8_t>((attribute_ & 0x70) | (*foreground & 0x0F) | blink);
  }
  if (background) {
    check(*background >= 0 && *background <= 15, ErrorPlace::kScreenBackground);
    attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ((*background & 0x07) << 4));
  }
  if (border) {
    check(*border >= 0 && *border <= 15, ErrorPlace::kScreenBorder);
    border_ = *border;
  }
}

void TextScreen::putText(std::string_view item, bool skipFit) {
  if (item.empty()) return;
  // A mark short of the row's end: the one cell and the cursor are all
  // there is to do (no fit rule, wrap or scroll can apply).
  if (item.size() == 1 && !wrapPending_ && cursorColumn_ < columns_) {
    const auto character = static_cast<std::uint8_t>(item[0]);
    rowCells(cursorRow_)[cursorColumn_ - 1] = {character, attribute_};
    ++cursorColumn_;
    if (display_.attached()) {
      display_.putCell(cursorRow_, cursorColumn_ - 1, character, attribute_, cursorRow_,
                       cursorColumn_);
    }
    return;
  }
  Changes* changes = startBatch();
  const std::size_t width = static_cast<std::size_t>(columns_);
  // While a wrap is pending the cursor counts as column 0.
  const std::size_t column = wrapPending_ ? 0 : static_cast<std::size_t>(cursorColumn_);
  if (!skipFit && item.size() <= width && column + item.size() - 1 > width) advanceLine(changes);
  takePendingWrap(changes);
  writeBytes(item, changes);
  finish(changes);
}

void TextScreen::newLine() {
  Changes* changes = startBatch();
  advanceLine(changes);
  finish(changes);
}

void TextScreen::endLine() {
  if (!wrapPending_ && cursorColumn_ == 1) return;
  Changes* changes = startBatch();
  if (wrapPending_) {
    takePendingWrap(changes);
  } else {
    advanceLine(changes);
  }
  finish(changes);
}

int TextScreen::cursorColumn() const { return cursorColumn_; }

void TextScreen::pause(double seconds) {
  check(seconds >= 0.0 && seconds <= kLongestPause, ErrorPlace::kScreenPause);
  // What rounds to no tick (the run's 0.02 seconds) is done without rounding.
  if (seconds * TickClock::kTicksPerSecond < 0.5) return;
  const auto wanted =
      static_cast<std::uint32_t>(std::llround(seconds * TickClock::kTicksPerSecond));
  if (wanted == 0) return;
  display_.flush();
  const std::uint32_t start = clock_.ticks();
  while (static_cast<std::uint32_t>(clock_.ticks() - start) < wanted) clock_.idle();
}

void TextScreen::flush() { display_.flush(); }

bool TextScreen::attached() const { return display_.attached(); }

int TextScreen::rows() const { return rows_; }
int TextScreen::columns() const { return columns_; }
int TextScreen::cursorRow() const { return cursorRow_; }
bool TextScreen::wrapPending() const { return wrapPending_; }
std::uint8_t TextScreen::attribute() const { return attribute_; }
int TextScreen::border() const { return border_; }

std::uint8_t TextScreen::charAt(int row, int column) const {
  const std::size_t index = indexOf(row, column);
  return rowFill_[row - 1] == kRowWritten ? cells_[index].character : ' ';
}

std::uint8_t TextScreen::attributeAt(int row, int column) const {
  const std::size_t index = indexOf(row, column);
  const std::uint16_t fill = rowFill_[row - 1];
  return fill == kRowWritten ? cells_[index].attribute : static_cast<std::uint8_t>(fill);
}

std::size_t TextScreen::indexOf(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) {
    throw std::out_of_range("cell outside the text screen");
  }
  return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
         static_cast<std::size_t>(column - 1);
}

void TextScreen::writeOutRow(std::size_t index) {
  const auto width = static_cast<std::size_t>(columns_);
  fillCells(cells_.get() + index * width, width,
            Cell{' ', static_cast<std::uint8_t>(rowFill_[index])});
  rowFill_[index] = kRowWritten;
}

void TextScreen::blankRows(std::uint8_t attribute) {
  std::fill_n(rowFill_.get(), static_cast<std::size_t>(rows_), attribute);
}

void TextScreen::reset(int rows, int columns) {
  // The cells first: should they not fit in memory, the old size still
  // describes the grid the report is then written on.
  if (cells_ == nullptr || rows != rows_ || columns != columns_) {
    auto cells = std::make_unique_for_overwrite<Cell[]>(static_cast<std::size_t>(rows) *
                                                        static_cast<std::size_t>(columns));
    auto fill = std::make_unique_for_overwrite<std::uint16_t[]>(static_cast<std::size_t>(rows));
    cells_ = std::move(cells);
    rowFill_ = std::move(fill);
  }
  rows_ = rows;
  columns_ = columns;
  attribute_ = kStartAttribute;
  blankRows(kStartAttribute);
  cursorRow_ = 1;
  cursorColumn_ = 1;
  wrapPending_ = false;
}

void TextScreen::scroll(Changes* changes) {
  const auto width = static_cast<std::size_t>(columns_);
  const auto last = static_cast<std::size_t>(rows_ - 1);
  // A blank row moves up as its fill alone.
  for (std::size_t row = 0; row < last; ++row) {
    rowFill_[row] = rowFill_[row + 1];
    if (rowFill_[row] == kRowWritten) {
      std::memcpy(static_cast<void*>(cells_.get() + row * width), cells_.get() + (row + 1) * width,
                  width * sizeof(Cell));
    }
  }
  rowFill_[last] = attribute_;
  if (changes == nullptr) return;
  DisplayChange change;
  change.kind = DisplayChange::Kind::kScrollUp;
  change.attribute = attribute_;
  changes->push_back(change);
}

// The scroll a pending wrap has been waiting for, before the next output.
void TextScreen::takePendingWrap(Changes* changes) {
  if (!wrapPending_) return;
  wrapPending_ = false;
  scroll(changes);
  cursorRow_ = rows_;
  cursorColumn_ = 1;
}

void TextScreen::advanceLine(Changes* changes) {
  takePendingWrap(changes);
  cursorColumn_ = 1;
  if (cursorRow_ < rows_) {
    ++cursorRow_;
  } else {
    scroll(changes);
  }
}

// Bytes go in uninterpreted; each row's share of the item is one run.
void TextScreen::writeBytes(std::string_view item, Changes* changes) {
  std::size_t done = 0;
  while (done < item.size()) {
    const std::size_t room = static_cast<std::size_t>(columns_ - cursorColumn_ + 1);
    const std::size_t count = std::min(room, item.size() - done);
    // The cursor is always on the screen: no check needed.
    Cell* cell = rowCells(cursorRow_) + (cursorColumn_ - 1);
    for (std::size_t i = 0; i < count; ++i) {
      cell[i] = {static_cast<std::uint8_t>(item[done + i]), attribute_};
    }
    if (changes != nullptr) recordRun(item.substr(done, count), *changes);
    done += count;
    cursorColumn_ += static_cast<int>(count);
    if (cursorColumn_ <= columns_) return;
    cursorColumn_ = 1;
    if (cursorRow_ < rows_) {
      ++cursorRow_;
    } else if (done == item.size()) {
      wrapPending_ = true;  // the scroll waits for the next output
    } else {
      scroll(changes);
    }
  }
}

// Apart from writeBytes, which runs for every mark with or without a display.
void TextScreen::recordRun(std::string_view text, Changes& changes) const {
  DisplayChange run = putAt(cursorRow_, cursorColumn_);
  run.attribute = attribute_;
  run.text.assign(text);
  changes.push_back(std::move(run));
}

// Without a display nothing is recorded: the screen keeps only its grid.
// With one, the batch's vector is kept from one operation to the next.
TextScreen::Changes* TextScreen::startBatch() {
  if (!display_.attached()) return nullptr;
  batch_.clear();
  return &batch_;
}

// Every batch ends with the display's cursor on the screen's cursor.
void TextScreen::finish(Changes* changes) {
  if (changes == nullptr) return;
  DisplayChange cursor;
  cursor.kind = DisplayChange::Kind::kCursor;
  cursor.row = cursorRow_;
  cursor.column = cursorColumn_;
  changes->push_back(cursor);
  display_.apply(*changes);
}

}  // namespace droptune
