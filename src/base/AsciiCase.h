#pragma once
// ASCII letters upper-cased eight bytes at a time. CP437 and UTF-8 both
// upper-case ASCII alike, so every encoding's upper-casing starts here.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace droptune {

inline constexpr std::uint64_t kHighBitsOfWord = 0x8080808080808080;

// Eight bytes below 0x80 with "a" to "z" upper-cased. The sums cannot carry
// from one byte into the next: their high bits say "from a on" and "past z".
constexpr std::uint64_t upperCasedAsciiWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  const std::uint64_t fromA = word + kOnes * (0x80 - 'a');
  const std::uint64_t pastZ = word + kOnes * (0x80 - '{');
  return word ^ ((fromA & ~pastZ & kHighBitsOfWord) >> 2);
}

// Upper-cases `size` ASCII bytes where they lie; false at the first byte of
// 0x80 or more, with only some of them done.
inline bool upperCaseAscii(char* bytes, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if ((word & kHighBitsOfWord) != 0) return false;
    word = upperCasedAsciiWord(word);
    std::memcpy(bytes + i, &word, 8);
  }
  for (; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x80) return false;
    if (byte >= 'a' && byte <= 'z') bytes[i] = static_cast<char>(byte - 0x20);
  }
  return true;
}

}  // namespace droptune
