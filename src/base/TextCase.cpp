#include "base/TextCase.h"

#include "base/AsciiCase.h"
#include "base/Cp437.h"
#include "base/Utf8.h"

namespace droptune {

void upperCaseText(Line& text) {
  // A text with a byte of 0x80 or more is taken whole again below, its
  // ASCII upper-cased a second time to the same bytes. CP437 bytes 0x84
  // 0x94 ... are UTF-8 continuation bytes: upper-cased as CP437, "ä" (C3 A4)
  // would come out "å" (C3 A5).
  if (upperCaseAscii(text.data(), text.size())) return;
  if (isWellFormedUtf8(text)) {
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
