#pragma once
// The number a rule's line-number text stands for, and the slot index made
// from it.
#include <cstdint>
#include <string_view>

#include "base/Line.h"

namespace droptune {

// The value of the longest leading part of `text` (read where it lies, a
// view of a rule line) that forms a number; the
// rest is ignored. Leading space, tab and line feed are skipped. "&H", "&B",
// "&O" or "&Q" (either case) start a 16-bit whole number in base 16, 2 or 8,
// read as signed; "&" before any other byte means base 8 with that byte as
// the first digit. Otherwise a decimal number: one optional sign, digits with
// at most one ".", an optional exponent (E, e, D or d, its own sign, digits,
// capped at 9999). Only the first 18 significant digits count. Never fails:
// a text that is no number gives 0, a based number beyond 0xFFFF gives 0, a
// decimal one beyond double range gives an infinity.
double numericValue(std::string_view text);

// numericValue without its shortcut for short plain decimals ("21", "-3"):
// the reading every other text goes through. Both give the same value, bit
// for bit, for every text; this one is there so that tests can hold them to
// it.
double numericValueInFull(std::string_view text);

// Rounds `value` to single precision, then to the nearest integer (halves to
// even). Raises 6 when the result lies outside -32768..32767 or the value is
// beyond single range.
std::int16_t toSlotIndex(double value);

}  // namespace droptune
