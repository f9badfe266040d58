#pragma once
// The upper-casing of a drop-file line or a rule text, decided for each text
// on its own: one that is well-formed UTF-8 and holds a byte of 0x80 or more
// is UTF-8 (upperCaseUtf8), every other one CP437 (upperCaseCp437). Either
// way the length stays.
#include "base/Line.h"

namespace droptune {

void upperCaseText(Line& text);
// The same on a copy; a text handed over (a temporary) is upper-cased where
// it stands.
Line toUpperText(Line text);

}  // namespace droptune
