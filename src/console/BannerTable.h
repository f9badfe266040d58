#pragma once
// The start-up banner as data: eleven chunks of ANSI escape sequences, CP437
// block glyphs and text which, written in order with a line end after each of
// the first ten, draw three panels on a blue field in rows 2 to 18, columns 1
// to 79. Every line end falls between a save and a restore of the cursor, so
// it leaves no trace on the screen; the stream ends at row 25, column 1 with
// normal attributes.
#include <array>
#include <cstddef>
#include <string_view>

namespace droptune {

class BannerTable {
 public:
  static constexpr std::size_t kChunkCount = 11;
  static constexpr std::size_t kAddressLength = 20;

  // The middle panel's five lines: maker and home region, street, suite,
  // town with state and postal code, and "BBS: " with the board's number.
  // Each is exactly kAddressLength characters, filled with spaces.
  // clang-format off
  static constexpr std::array<std::string_view, 5> kAddressLines = {
      "Kestrelix - Fenwold ",
      "1234 Quillfeather Ln",
      "Suite 707-Q         ",
      "Nowhereton, ZZ 00000",
      "BBS: (555) 555-0142 ",
  };
  // clang-format on

  // The chunks in the order they are written; 186 to 200 bytes each, 2,167
  // together. Views of constant data made at compile time.
  static std::array<std::string_view, kChunkCount> chunks();
  // The chunks as written: each of the first ten followed by CR LF, 2,187
  // bytes in all.
  static std::string_view stream();
};

}  // namespace droptune
