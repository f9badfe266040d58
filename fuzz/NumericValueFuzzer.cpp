// numericValue and toSlotIndex over arbitrary texts. No text may crash or
// reach undefined behaviour, the value is never NaN, and a slot index is the
// value rounded to single precision and then to the nearest integer, halves
// to even, or error 6 outside 16 bits. A plain integer text, and one made
// from the input's first bytes in each base and form, gives that integer;
// every text gives the same value with and without the plain-decimal
// shortcut.
#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "conversion/NumericValue.h"
#include "fuzz/FuzzCheck.h"

namespace droptune::fuzz {
namespace {

void checkSlotIndex(double value) {
  bool raised = false;
  std::int16_t index = 0;
  try {
    index = toSlotIndex(value);
  } catch (const RunError& failure) {
    require(failure.number() == error::kOverflow, "toSlotIndex raises 6 only");
    raised = true;
  }
  // Nothing from 65536 on rounds into 16 bits; below it the float is defined.
  if (!(std::fabs(value) < 65536.0)) {
    require(raised, "a value beyond 16 bits raises 6");
    return;
  }
  const double whole = std::nearbyint(static_cast<double>(static_cast<float>(value)));
  const bool fits = whole >= -32768.0 && whole <= 32767.0;
  require(raised != fits, "6 exactly when the rounded value leaves 16 bits");
  require(!fits || index == whole, "the index is the value rounded, halves to even");
}

// "[+-]digits" with at most 18 digits and nothing else.
bool isPlainInteger(const std::string& text) {
  const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const std::size_t digits = text.size() - start;
  return digits >= 1 && digits <= 18 &&
         text.find_first_not_of("0123456789", start) == std::string::npos;
}

std::string inBase(std::uint32_t value, unsigned base) {
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[value % base]);
    value /= base;
  } while (value != 0);
  return digits;
}

// Integers written in every form the rules accept.
void checkWrittenIntegers(const std::uint8_t* data, std::size_t size, const std::string& rest) {
  std::int64_t number = 0;
  std::memcpy(&number, data, std::min(size, sizeof number));
  number %= 1000000000000000;  // 15 digits: every one exact in a double
  const double exact = static_cast<double>(number);
  const std::string decimal = std::to_string(number);
  require(numericValue(decimal) == exact, "a decimal integer");
  require(numericValue(" \t\n" + decimal + " " + rest) == exact, "blanks before, text after");
  require(numericValue(decimal + ".0e0") == exact, "with a point and an exponent");
  const auto bits = static_cast<std::uint16_t>(number);
  const double signed16 = static_cast<std::int16_t>(bits);
  require(numericValue("&H" + inBase(bits, 16)) == signed16, "hexadecimal, 16 bits signed");
  require(numericValue("&h" + inBase(bits, 16) + "g") == signed16, "hexadecimal, then a non-digit");
  require(numericValue("&O" + inBase(bits, 8)) == signed16, "octal");
  require(numericValue("&" + inBase(bits, 8)) == signed16, "octal without a letter");
  require(numericValue("&B" + inBase(bits, 2)) == signed16, "binary");
}

}  // namespace
}  // namespace droptune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace droptune::fuzz;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double value = droptune::numericValue(text);
  require(!std::isnan(value), "never NaN");
  require(std::bit_cast<std::uint64_t>(value) ==
              std::bit_cast<std::uint64_t>(droptune::numericValueInFull(text)),
          "the shortcut for plain decimals gives what the full reading gives");
  checkSlotIndex(value);
  if (isPlainInteger(text)) {
    require(value == static_cast<double>(std::stoll(text)), "a plain integer text is that integer");
  }
  checkWrittenIntegers(data, size, text);
  return 0;
}
