#include "platform/windows/WideText.h"

#include <cstdint>

#include "base/Cp437.h"

namespace droptune::windows {
namespace {

wchar_t highCharacter(unsigned char byte) {
  return static_cast<wchar_t>(cp437ToUnicode(static_cast<std::uint8_t>(byte)));
}

// The byte CP437 gives a character of 0x80 and above, or -1. Names are
// short, so a search of the 128 is quick enough.
int byteOf(wchar_t c) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (highCharacter(static_cast<unsigned char>(byte)) == c) return byte;
  }
  return -1;
}

}  // namespace

std::wstring WideText::fromCp437(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    wide += byte < 0x80 ? static_cast<wchar_t>(byte) : highCharacter(byte);
  }
  return wide;
}

std::wstring WideText::fileName(std::string_view bytes) {
  std::wstring wide = fromCp437(bytes);
  for (wchar_t& c : wide) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return wide;
}

bool WideText::toCp437(std::wstring_view wide, std::string& bytes) {
  bytes.clear();
  bytes.reserve(wide.size());
  bool every = true;
  for (wchar_t c : wide) {
    const int byte = c < 0x80 ? static_cast<int>(c) : byteOf(c);
    if (byte < 0) {
      every = false;
      bytes += '?';
    } else {
      bytes += static_cast<char>(byte);
    }
  }
  return every;
}

std::wstring WideText::glyphs(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (char c : bytes) {
    wide += static_cast<wchar_t>(cp437ToUnicode(static_cast<std::uint8_t>(c)));
  }
  return wide;
}

}  // namespace droptune::windows
