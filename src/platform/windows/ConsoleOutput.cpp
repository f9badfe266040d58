#include "platform/windows/ConsoleOutput.h"

#include <windows.h>

#include "platform/windows/WideText.h"

namespace droptune::windows {

ConsoleOutput::ConsoleOutput(unsigned long which) : handle_(::GetStdHandle(which)) {
  DWORD mode = 0;
  if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle_, &mode)) {
    return;
  }
  console_ = true;
  savedMode_ = mode;
  // A console too old for it keeps its mode; the banner then shows its
  // escape sequences, which is all such a console can do.
  ::SetConsoleMode(handle_, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

ConsoleOutput::~ConsoleOutput() {
  if (console_) ::SetConsoleMode(handle_, savedMode_);
}

void ConsoleOutput::write(std::string_view bytes) {
  if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return;
  if (console_) {
    const std::wstring wide = WideText::fromCp437(bytes);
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
