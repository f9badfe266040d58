#include "base/PlainText.h"

#include "base/Utf8.h"

namespace droptune {

std::string plainText(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  while (!text.empty()) {
    char32_t point = 0;
    const std::size_t length = utf8Sequence(text, point);
    const bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F);
    if (length == 0 || control) {
      plain += '?';
      text.remove_prefix(length == 0 ? 1 : length);
    } else {
      plain += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return plain;
}

}  // namespace droptune
