#include "platform/windows/ConsoleOutput.h"

#include <windows.h>

#include <vector>

#include "platform/windows/WideText.h"

namespace droptune::windows {
namespace {

std::wstring fromUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                        size);
  return wide;
}

}  // namespace

ConsoleOutput::ConsoleOutput(unsigned long which)
    : handle_(::GetStdHandle(which)), utf8_(which == STD_ERROR_HANDLE) {
  DWORD mode = 0;
  if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle_, &mode)) {
    return;
  }
  console_ = true;
  savedMode_ = mode;
  if (::SetConsoleMode(handle_,
                       mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
      which != STD_OUTPUT_HANDLE) {
    return;
  }
  // A console too old for the sequences: the banner is drawn cell by cell,
  // in the window as it stands now.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(handle_, &info)) return;
  windowTop_ = info.srWindow.Top;
  windowLeft_ = info.srWindow.Left;
  VirtualTerminalCells::Target& target = *this;
  cells_ =
      std::make_unique<VirtualTerminalCells>(target, info.srWindow.Right - info.srWindow.Left + 1,
                                             info.srWindow.Bottom - info.srWindow.Top + 1);
}

void ConsoleOutput::put(int row, int column, std::wstring_view text, unsigned short attribute) {
  std::vector<CHAR_INFO> line(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    line[i].Char.UnicodeChar = text[i];
    line[i].Attributes = attribute;
  }
  const auto x = static_cast<SHORT>(windowLeft_ + column);
  const auto y = static_cast<SHORT>(windowTop_ + row);
  SMALL_RECT area{x, y, static_cast<SHORT>(x + static_cast<SHORT>(text.size()) - 1), y};
  ::WriteConsoleOutputW(handle_, line.data(), COORD{static_cast<SHORT>(text.size()), 1},
                        COORD{0, 0}, &area);
}

void ConsoleOutput::moveCursor(int row, int column) {
  ::SetConsoleCursorPosition(handle_, COORD{static_cast<SHORT>(windowLeft_ + column),
                                            static_cast<SHORT>(windowTop_ + row)});
}

ConsoleOutput::~ConsoleOutput() {
  if (console_) ::SetConsoleMode(handle_, savedMode_);
}

void ConsoleOutput::write(std::string_view bytes) {
  if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return;
  if (cells_) {
    cells_->write(bytes);
    return;
  }
  if (console_) {
    const std::wstring wide = utf8_ ? fromUtf8(bytes) : WideText::fromCp437(bytes);
    std::wstring_view rest(wide);
    while (!rest.empty()) {
      DWORD written = 0;
      if (!::WriteConsoleW(handle_, rest.data(), static_cast<DWORD>(rest.size()), &written,
                           nullptr) ||
          written == 0) {
        return;
      }
      rest.remove_prefix(written);
    }
    return;
  }
  std::string_view rest(bytes);
  while (!rest.empty()) {
    DWORD written = 0;
    if (!::WriteFile(handle_, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    rest.remove_prefix(written);
  }
}

}  // namespace droptune::windows
