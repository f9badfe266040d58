#include "base/TextCase.h"

#include <cstdint>
#include <cstring>

#include "base/Cp437.h"
#include "base/Utf8.h"

namespace droptune {
namespace {

// ASCII letters upper-cased where they lie, eight bytes at a time, in the
// same pass that looks for a byte of 0x80 or more; false at the first such
// byte, with only some done. Both encodings upper-case ASCII alike, so the
// decision below may then take the whole text again. The sums cannot carry
// from one byte into the next.
bool upperCasedAsAscii(Line& text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  char* bytes = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if ((word & kHighBits) != 0) return false;
    const std::uint64_t fromA = word + kOnes * (0x80 - 'a');  // high bit: byte >= 'a'
    const std::uint64_t pastZ = word + kOnes * (0x80 - '{');  // high bit: byte > 'z'
    word ^= (fromA & ~pastZ & kHighBits) >> 2;
    std::memcpy(bytes + i, &word, 8);
  }
  for (; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x80) return false;
    if (byte >= 'a' && byte <= 'z') bytes[i] = static_cast<char>(byte - 0x20);
  }
  return true;
}

}  // namespace

void upperCaseText(Line& text) {
  // CP437 bytes 0x84 0x94 ... are UTF-8 continuation bytes: upper-cased as
  // CP437, "ä" (C3 A4) would come out "å" (C3 A5).
  if (upperCasedAsAscii(text)) return;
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
