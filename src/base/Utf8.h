#pragma once
// UTF-8 as the texts of a drop file may hold it: whether a text is
// well-formed, and the upper-casing of the letters droptune knows.
#include <cstddef>
#include <string_view>

#include "base/Line.h"

namespace droptune {

// The length of the well-formed UTF-8 sequence at the start of `text` (no
// overlong form, no surrogate, nothing past U+10FFFF), 0 if there is none
// (also for an empty text); its code point in `point`.
std::size_t utf8Sequence(std::string_view text, char32_t& point);

// Whether all of `text` is well-formed UTF-8.
bool isWellFormedUtf8(std::string_view text);

// In a well-formed UTF-8 text: "a".."z" and the seven letters that CP437
// upper-cases (U+00E4 U+00F6 U+00FC U+00E9 U+00F1 U+00E5 U+00E7) become
// capitals; every other byte stays, so the length stays.
void upperCaseUtf8(Line& text);

}  // namespace droptune
