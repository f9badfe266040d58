#include "platform/windows/VirtualTerminalCells.h"

#include <algorithm>
#include <cstdint>

#include "base/Cp437.h"

namespace droptune::windows {
namespace {

// ANSI numbers red, green and blue in bits 0 to 2; the console has blue,
// green and red.
unsigned short consoleColour(int ansi) {
  return static_cast<unsigned short>(((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2));
}

}  // namespace

unsigned short VirtualTerminalCells::attribute() const {
  return static_cast<unsigned short>(consoleColour(foreground_) | (bold_ ? 8 : 0) |
                                     (consoleColour(background_) << 4));
}

void VirtualTerminalCells::flushRun() {
  if (run_.empty()) return;
  if (runRow_ >= 0 && runRow_ < height_) target_.put(runRow_, runColumn_, run_, attribute());
  run_.clear();
}

int VirtualTerminalCells::parameter(std::size_t index, int otherwise) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = parameters_.find(';', start);
    if (start == std::string::npos) return otherwise;
    ++start;
  }
  const std::size_t end = std::min(parameters_.find(';', start), parameters_.size());
  if (end == start) return otherwise;
  int value = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (parameters_[i] < '0' || parameters_[i] > '9') return otherwise;
    value = std::min(value * 10 + (parameters_[i] - '0'), 9999);
  }
  return value;
}

void VirtualTerminalCells::selectGraphics() {
  const std::size_t count =
      static_cast<std::size_t>(std::count(parameters_.begin(), parameters_.end(), ';')) + 1;
  for (std::size_t i = 0; i < count; ++i) {
    const int code = parameter(i, 0);
    if (code == 0) {
      foreground_ = 7;
      background_ = 0;
      bold_ = false;
    } else if (code == 1) {
      bold_ = true;
    } else if (code == 22) {
      bold_ = false;
    } else if (code >= 30 && code <= 37) {
      foreground_ = code - 30;
    } else if (code == 39) {
      foreground_ = 7;
    } else if (code >= 40 && code <= 47) {
      background_ = code - 40;
    } else if (code == 49) {
      background_ = 0;
    }
  }
}

void VirtualTerminalCells::sequence(char final) {
  switch (final) {
    case 'H':
    case 'f':
      row_ = std::clamp(parameter(0, 1), 1, height_) - 1;
      column_ = std::clamp(parameter(1, 1), 1, width_) - 1;
      break;
    case 'A':
      row_ = std::max(0, row_ - std::max(1, parameter(0, 1)));
      break;
    case 'B':
      row_ = std::min(height_ - 1, row_ + std::max(1, parameter(0, 1)));
      break;
    case 'C':
      column_ = std::min(width_ - 1, column_ + std::max(1, parameter(0, 1)));
      break;
    case 'D':
      column_ = std::max(0, std::min(column_, width_ - 1) - std::max(1, parameter(0, 1)));
      break;
    case 's':
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case 'u':
      row_ = savedRow_;
      column_ = savedColumn_;
      break;
    case 'm':
      selectGraphics();
      break;
    default:
      break;  // nothing the banner needs
  }
}

void VirtualTerminalCells::control(char c) {
  if (c == '\r') column_ = 0;
  if (c == '\n') {
    // As the console with processed output: a new line starts at the left.
    column_ = 0;
    row_ = std::min(height_ - 1, row_ + 1);
  }
}

void VirtualTerminalCells::write(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (state_ == State::kEscape) {
      state_ = c == '[' ? State::kSequence : State::kText;
      parameters_.clear();
      continue;
    }
    if (state_ == State::kSequence) {
      if ((c >= '0' && c <= '9') || c == ';' || c == '?') {
        if (parameters_.size() < 64) parameters_ += c;
      } else {
        state_ = State::kText;
        sequence(c);
      }
      continue;
    }
    if (byte == 0x1B || byte < 0x20) {
      flushRun();
      if (byte == 0x1B) {
        state_ = State::kEscape;
      } else {
        control(c);
      }
      continue;
    }
    // A terminal wraps when a cell is written past the last column.
    if (column_ >= width_) {
      flushRun();
      column_ = 0;
      row_ = std::min(height_ - 1, row_ + 1);
    }
    if (run_.empty()) {
      runRow_ = row_;
      runColumn_ = column_;
    }
    run_ += static_cast<wchar_t>(cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    ++column_;
  }
  flushRun();
  target_.moveCursor(row_, std::min(column_, width_ - 1));
}

}  // namespace droptune::windows
