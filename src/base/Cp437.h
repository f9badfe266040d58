#pragma once
// CP437 helpers shared by every layer: the upper-casing the drop file and the
// rule texts go through, and the Unicode form of each byte for hosts whose
// terminal speaks UTF-8.
#include <cstdint>
#include <string>

#include "base/Line.h"

namespace droptune {

// "a".."z" and seven CP437 letters (0x84 0x94 0x81 0x82 0xA4 0x86 0x87) become
// capitals; every other byte stays. The result has the same length; a text
// handed over (a temporary) is upper-cased where it stands.
Line toUpperCp437(Line text);
// The same, in place.
void upperCaseCp437(Line& text);

// The Unicode code point CP437 shows for `byte`; bytes below 0x20 and 0x7F
// give their CP437 pictures (0x01 is U+263A, 0x7F is U+2302), 0x00 a space.
char32_t cp437ToUnicode(std::uint8_t byte);

// The UTF-8 encoding of cp437ToUnicode(byte).
std::string cp437ToUtf8(std::uint8_t byte);

}  // namespace droptune
