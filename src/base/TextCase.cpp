#include "base/TextCase.h"

#include <cstdint>
#include <cstring>

#include "base/Cp437.h"
#include "base/Utf8.h"

namespace droptune {
namespace {

// Whether a byte of 0x80 or more is there, eight bytes at a time: a drop
// file's long lines are looked at whole before they are upper-cased.
bool holdsHighByte(const Line& text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const char* bytes = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if ((word & kHighBits) != 0) return true;
  }
  for (; i < size; ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return true;
  }
  return false;
}

}  // namespace

void upperCaseText(Line& text) {
  // CP437 bytes 0x84 0x94 ... are UTF-8 continuation bytes: upper-cased as
  // CP437, "ä" (C3 A4) would come out "å" (C3 A5).
  if (holdsHighByte(text) && isWellFormedUtf8(text)) {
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
