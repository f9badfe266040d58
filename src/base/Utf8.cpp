#include "base/Utf8.h"

namespace droptune {

std::size_t utf8Sequence(std::string_view text, char32_t& point) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  // Lead byte: the length, the smallest code point that needs it, the bits.
  struct Form {
    unsigned char first, last;
    std::size_t length;
    char32_t lowest;
    unsigned char bits;
  };
  constexpr Form kForms[] = {
      {0xC2, 0xDF, 2, 0x80, 0x1F}, {0xE0, 0xEF, 3, 0x800, 0x0F}, {0xF0, 0xF4, 4, 0x10000, 0x07}};
  const Form* form = nullptr;
  for (const Form& candidate : kForms) {
    if (lead >= candidate.first && lead <= candidate.last) form = &candidate;
  }
  if (form == nullptr) return 0;
  const std::size_t length = form->length;
  if (text.size() < length) return 0;
  char32_t value = lead & form->bits;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < form->lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  point = value;
  return length;
}

bool isWellFormedUtf8(std::string_view text) {
  while (!text.empty()) {
    if (static_cast<unsigned char>(text[0]) < 0x80) {
      text.remove_prefix(1);
      continue;
    }
    char32_t point = 0;
    const std::size_t length = utf8Sequence(text, point);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

void upperCaseUtf8(Line& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 'a' && b <= 'z') {
      text[i] = static_cast<char>(b - 0x20);
    } else if (b == 0xC3 && i + 1 < text.size()) {
      // U+00E0..U+00FF are C3 A0..C3 BF; their capitals lie 0x20 lower.
      switch (static_cast<unsigned char>(text[i + 1])) {
        case 0xA4:  // ä
        case 0xB6:  // ö
        case 0xBC:  // ü
        case 0xA9:  // é
        case 0xB1:  // ñ
        case 0xA5:  // å
        case 0xA7:  // ç
          text[i + 1] = static_cast<char>(static_cast<unsigned char>(text[i + 1]) - 0x20);
          break;
        default:
          break;
      }
      ++i;
    }
  }
}

}  // namespace droptune
