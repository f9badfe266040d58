#include "base/TextCase.h"

#include <algorithm>

#include "base/Cp437.h"
#include "base/Utf8.h"

namespace droptune {

void upperCaseText(Line& text) {
  // CP437 bytes 0x84 0x94 ... are UTF-8 continuation bytes: upper-cased as
  // CP437, "ä" (C3 A4) would come out "å" (C3 A5).
  const bool high = std::any_of(text.begin(), text.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (high && isWellFormedUtf8(text)) {
    upperCaseUtf8(text);
  } else {
    upperCaseCp437(text);
  }
}

Line toUpperText(Line text) {
  upperCaseText(text);
  return text;
}

}  // namespace droptune
