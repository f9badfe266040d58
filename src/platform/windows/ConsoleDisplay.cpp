#include "platform/windows/ConsoleDisplay.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/windows/WideText.h"

namespace droptune::windows {
namespace {

// No real console window is larger; a bigger claim would only cost memory.
constexpr int kLargestSide = 1000;

HANDLE openConsole() {
  const HANDLE console =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  return console == INVALID_HANDLE_VALUE ? nullptr : console;
}

}  // namespace

ConsoleDisplay::ConsoleDisplay(Interrupts& interrupts)
    : interrupts_(interrupts), console_(openConsole()) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (console_ == nullptr) return;
  if (!::GetConsoleScreenBufferInfo(console_, &info)) {
    ::CloseHandle(console_);
    console_ = nullptr;
    return;
  }
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (rows > 0 && columns > 0 && rows <= kLargestSide && columns <= kLargestSide) {
    start_.rows = rows;
    start_.columns = columns;
  }
  left_ = info.srWindow.Left;
  top_ = info.srWindow.Top;
  start_.cursorRow = std::clamp(info.dwCursorPosition.Y - top_ + 1, 1, start_.rows);
  start_.cursorColumn = std::clamp(info.dwCursorPosition.X - left_ + 1, 1, start_.columns);
}

ConsoleDisplay::~ConsoleDisplay() {
  if (cursorHidden_) {
    const CONSOLE_CURSOR_INFO shown{cursorSize_, TRUE};
    ::SetConsoleCursorInfo(console_, &shown);
    interrupts_.watchTerminal(kNoTerminal, {});
  }
  if (console_ != nullptr) ::CloseHandle(console_);
}

bool ConsoleDisplay::attached() const { return console_ != nullptr; }

DisplayStart ConsoleDisplay::takeOver() {
  if (attached() && !cursorHidden_) {
    CONSOLE_CURSOR_INFO cursor{};
    if (::GetConsoleCursorInfo(console_, &cursor)) cursorSize_ = cursor.dwSize;
    // Watched before hiding, so an interrupt can never leave it hidden.
    interrupts_.watchTerminal(reinterpret_cast<TerminalHandle>(console_), {});
    const CONSOLE_CURSOR_INFO hidden{cursorSize_, FALSE};
    ::SetConsoleCursorInfo(console_, &hidden);
    cursorHidden_ = true;
  }
  return start_;
}

void ConsoleDisplay::apply(const std::vector<DisplayChange>& changes) {
  if (!attached()) return;
  for (const DisplayChange& change : changes) {
    switch (change.kind) {
      case DisplayChange::Kind::kClear:
        clear(change.attribute);
        break;
      case DisplayChange::Kind::kPut:
        put(change);
        break;
      case DisplayChange::Kind::kScrollUp:
        scrollUp(change.attribute);
        break;
      case DisplayChange::Kind::kCursor:
        placeCursor(change.row, change.column);
        break;
    }
  }
}

void ConsoleDisplay::release(int row, int column) {
  if (!cursorHidden_) return;
  placeCursor(row, column);
  const CONSOLE_CURSOR_INFO shown{cursorSize_, TRUE};
  ::SetConsoleCursorInfo(console_, &shown);
  cursorHidden_ = false;
  interrupts_.watchTerminal(kNoTerminal, {});
}

void ConsoleDisplay::clear(unsigned short attribute) const {
  for (int row = 0; row < start_.rows; ++row) {
    const COORD at{left_, static_cast<SHORT>(top_ + row)};
    DWORD done = 0;
    const auto width = static_cast<DWORD>(start_.columns);
    ::FillConsoleOutputCharacterW(console_, L' ', width, at, &done);
    ::FillConsoleOutputAttribute(console_, attribute, width, at, &done);
  }
}

void ConsoleDisplay::put(const DisplayChange& change) const {
  const std::wstring glyphs = WideText::glyphs(change.text);
  std::vector<CHAR_INFO> cells(glyphs.size());
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    cells[k].Char.UnicodeChar = glyphs[k];
    cells[k].Attributes = change.attribute;
  }
  if (cells.empty()) return;
  const COORD size{static_cast<SHORT>(cells.size()), 1};
  const SHORT x = static_cast<SHORT>(left_ + change.column - 1);
  const SHORT y = static_cast<SHORT>(top_ + change.row - 1);
  SMALL_RECT area{x, y, static_cast<SHORT>(x + cells.size() - 1), y};
  ::WriteConsoleOutputW(console_, cells.data(), size, COORD{0, 0}, &area);
}

void ConsoleDisplay::scrollUp(unsigned short attribute) const {
  const SHORT right = static_cast<SHORT>(left_ + start_.columns - 1);
  const SHORT bottom = static_cast<SHORT>(top_ + start_.rows - 1);
  const SMALL_RECT window{left_, top_, right, bottom};
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = attribute;
  // Rows 2 and on move to row 1; what is uncovered becomes the blank.
  const SMALL_RECT moved{left_, static_cast<SHORT>(top_ + 1), right, bottom};
  ::ScrollConsoleScreenBufferW(console_, &moved, &window, COORD{left_, top_}, &blank);
  if (start_.rows == 1) {
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(console_, L' ', static_cast<DWORD>(start_.columns),
                                  COORD{left_, top_}, &done);
    ::FillConsoleOutputAttribute(console_, attribute, static_cast<DWORD>(start_.columns),
                                 COORD{left_, top_}, &done);
  }
}

void ConsoleDisplay::placeCursor(int row, int column) const {
  ::SetConsoleCursorPosition(
      console_, COORD{static_cast<SHORT>(left_ + column - 1), static_cast<SHORT>(top_ + row - 1)});
}

}  // namespace droptune::windows
