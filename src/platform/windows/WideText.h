#pragma once
// CP437 byte strings, as the program holds names and text, in the UTF-16 of
// the host's wide-character calls and back.
#include <string>
#include <string_view>

namespace droptune::windows {

class WideText {
 public:
  // A name or text: bytes below 0x80 are ASCII, the others the characters
  // CP437 gives them.
  static std::wstring fromCp437(std::string_view bytes);
  // The reverse of fromCp437. False when `wide` holds a character CP437 has
  // no byte for; that character becomes "?" in `bytes`.
  static bool toCp437(std::wstring_view wide, std::string& bytes);
  // A name as the program hands it to the file system: fromCp437 with the
  // letters a-z in capitals.
  static std::wstring fileName(std::string_view bytes);
  // What a screen shows for each byte: as fromCp437, but bytes below 0x20
  // and 0x7F are their CP437 pictures and 0x00 a blank.
  static std::wstring glyphs(std::string_view bytes);
};

}  // namespace droptune::windows
