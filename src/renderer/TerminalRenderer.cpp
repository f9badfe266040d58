#include "renderer/TerminalRenderer.h"

#include <charconv>
#include <cstring>
#include <iterator>

#include "base/Cp437.h"

namespace droptune {
namespace {

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kPlainColours[] = "\x1b[0m";
// Moves down one row; on the bottom row the terminal scrolls its own cells.
constexpr char kIndex[] =
    "\x1b"
    "D";
// Shown in place of a byte a terminal without UTF-8 would take as a control.
constexpr char kSafeReplacement = '?';

void appendNumber(std::string& bytes, int number) {
  char digits[16];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  bytes.append(digits, end);
}

// Appended in place: a frame places the cursor once for every run of cells.
void appendCursorTo(std::string& bytes, int row, int column) {
  bytes += "\x1b[";
  appendNumber(bytes, row);
  bytes += ';';
  appendNumber(bytes, column);
  bytes += 'H';
}

std::string cursorTo(int row, int column) {
  std::string bytes;
  appendCursorTo(bytes, row, column);
  return bytes;
}

// The PC palette has blue in bit 0 and red in bit 2; ANSI has them the
// other way round.
int ansiColour(int pcColour) {
  return ((pcColour & 1) << 2) | (pcColour & 2) | ((pcColour & 4) >> 2);
}

// C0, DEL, and C1, which 8-bit terminals read as controls (0x9B is CSI).
bool isControlOnRawTerminal(std::uint8_t byte) {
  return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
}

// Where the terminal's cursor stands, as far as the renderer knows.
struct Cursor {
  bool known = false;
  int row = 0;
  int column = 0;
};

// The cursor once `change` is drawn. Every glyph takes one cell, so text
// that ends before the last column leaves the cursor right after it; text
// that reaches the last column leaves it waiting to wrap, and blank rows end
// there too.
Cursor cursorAfter(const DisplayChange& change, int columns) {
  switch (change.kind) {
    case DisplayChange::Kind::kPut: {
      const auto end = static_cast<std::size_t>(change.column) + change.text.size();
      if (end > static_cast<std::size_t>(columns)) return {};
      return {true, change.row, static_cast<int>(end)};
    }
    case DisplayChange::Kind::kCursor:
      return {true, change.row, change.column};
    case DisplayChange::Kind::kClear:
    case DisplayChange::Kind::kScrollUp:
      break;
  }
  return {};
}

}  // namespace

TerminalRenderer::TerminalRenderer(bool utf8, int rows, int columns)
    : utf8_(utf8), rows_(rows), columns_(columns) {}

std::string TerminalRenderer::takeOver() const { return kHideCursor; }

// A cursor move to where the text just drawn left the cursor is left out: it
// would double a mark's bytes. Nothing is carried from one batch to the next,
// since the banner may move the cursor between them.
std::string TerminalRenderer::render(const std::vector<DisplayChange>& changes) const {
  std::string bytes;
  Cursor cursor;
  for (const DisplayChange& change : changes) {
    const bool alreadyThere = change.kind == DisplayChange::Kind::kCursor && cursor.known &&
                              cursor.row == change.row && cursor.column == change.column;
    if (!alreadyThere) bytes += renderOne(change);
    cursor = cursorAfter(change, columns_);
  }
  return bytes;
}

std::string TerminalRenderer::frame(TerminalPicture& shown, TerminalPicture& wanted) const {
  std::string bytes;
  const int scrolls = wanted.takeScrolls();
  if (scrolls > 0) {
    appendCursorTo(bytes, rows_, 1);
    for (int i = 0; i < scrolls; ++i) bytes += kIndex;
    shown.scrollUp(scrolls);
  }
  if (glyphs_.empty()) {
    glyphs_.resize(256);
    for (int byte = 0; byte < 256; ++byte) {
      const std::string bytesOf = glyph(static_cast<std::uint8_t>(byte), utf8_);
      Glyph& entry = glyphs_[static_cast<std::size_t>(byte)];
      entry.size = static_cast<std::uint8_t>(bytesOf.copy(entry.bytes, sizeof entry.bytes));
    }
  }
  const auto width = static_cast<std::size_t>(columns_);
  int attribute = -1;  // the frame's first cell sets the colours
  for (int row = 1; row <= rows_; ++row) {
    const TerminalPicture::Cell* want = wanted.row(row);
    TerminalPicture::Cell* have = shown.row(row);
    // Most rows of a frame are as the terminal shows them already.
    if (std::memcmp(want, have, width * sizeof(TerminalPicture::Cell)) == 0) continue;
    bool placed = false;  // the terminal's cursor is on the next cell
    for (std::size_t column = 0; column < width; ++column) {
      const TerminalPicture::Cell& cell = want[column];
      if (!cell.known || have[column] == cell) {
        placed = false;
        continue;
      }
      if (!placed) appendCursorTo(bytes, row, static_cast<int>(column) + 1);
      placed = true;
      if (cell.attribute != attribute) bytes += colours(cell.attribute);
      attribute = cell.attribute;
      const Glyph& shape = glyphs_[cell.character];
      bytes.append(shape.bytes, shape.size);
      have[column] = cell;
    }
  }
  if (wanted.cursorRow() > 0) appendCursorTo(bytes, wanted.cursorRow(), wanted.cursorColumn());
  return bytes;
}

std::string TerminalRenderer::release(int row, int column) const {
  return cursorTo(row, column) + showCursor();
}

std::string TerminalRenderer::showCursor() const {
  return std::string(kPlainColours) + kShowCursor;
}

std::string TerminalRenderer::colours(std::uint8_t attribute) {
  const int foreground = ansiColour(attribute & 0x07);
  const int background = ansiColour((attribute >> 4) & 0x07);
  const int foregroundCode = (attribute & 0x08) == 0 ? 30 + foreground : 90 + foreground;
  std::string sgr =
      "\x1b[0;" + std::to_string(foregroundCode) + ";" + std::to_string(40 + background);
  if ((attribute & 0x80) != 0) sgr += ";5";
  return sgr + "m";
}

std::string TerminalRenderer::glyph(std::uint8_t byte, bool utf8) {
  if (utf8) return cp437ToUtf8(byte);
  return std::string(1, isControlOnRawTerminal(byte) ? kSafeReplacement : static_cast<char>(byte));
}

std::string TerminalRenderer::renderOne(const DisplayChange& change) const {
  switch (change.kind) {
    case DisplayChange::Kind::kClear: {
      std::string bytes;
      for (int row = 1; row <= rows_; ++row) bytes += blankRow(row, change.attribute);
      return bytes;
    }
    case DisplayChange::Kind::kPut: {
      std::string bytes = cursorTo(change.row, change.column) + colours(change.attribute);
      for (char c : change.text) bytes += glyph(static_cast<std::uint8_t>(c), utf8_);
      return bytes;
    }
    case DisplayChange::Kind::kScrollUp:
      return cursorTo(rows_, 1) + kIndex + blankRow(rows_, change.attribute);
    case DisplayChange::Kind::kCursor:
      return cursorTo(change.row, change.column);
  }
  return {};
}

// Written out rather than erased, so the blanks keep the whole attribute
// also on terminals that erase in the default colours.
std::string TerminalRenderer::blankRow(int row, std::uint8_t attribute) const {
  return cursorTo(row, 1) + colours(attribute) +
         std::string(static_cast<std::size_t>(columns_), ' ');
}

}  // namespace droptune
