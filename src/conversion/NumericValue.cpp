#include "conversion/NumericValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "base/ErrorNumber.h"
#include "base/RunError.h"

namespace droptune {
namespace {

constexpr std::size_t kSignificantDigits = 18;
constexpr int kExponentCap = 9999;
constexpr std::uint32_t kBasedLimit = 0xFFFF;
constexpr int kNoDigit = 36;

// The decimal number as read: the kept significant digits and the power of
// ten they are to be multiplied by.
struct Decimal {
  bool negative = false;
  bool anyDigit = false;
  std::string kept;
  int scale = 0;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSign(char c) { return c == '+' || c == '-'; }

bool isExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// 0..35 for 0-9 and A-Z in either case; kNoDigit for any other byte.
int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return kNoDigit;
}

// The base a selector byte names, 0 when the byte is no selector.
int selectedBase(char c) {
  switch (c) {
    case 'H':
    case 'h':
      return 16;
    case 'B':
    case 'b':
      return 2;
    case 'O':
    case 'o':
    case 'Q':
    case 'q':
      return 8;
    default:
      return 0;
  }
}

// `text` is what follows the "&".
double basedValue(std::string_view text) {
  int base = text.empty() ? 0 : selectedBase(text.front());
  if (base != 0) {
    text.remove_prefix(1);
  } else {
    base = 8;  // the byte after "&" is then the first digit
  }
  std::uint32_t value = 0;
  std::size_t count = 0;
  for (; count < text.size(); ++count) {
    const int digit = digitValue(text[count]);
    if (digit >= base) break;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    if (value > kBasedLimit) return 0;
  }
  if (count == 0) return 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

void addDigit(char c, bool afterPoint, Decimal& number) {
  number.anyDigit = true;
  if (number.kept.empty() && c == '0') {
    if (afterPoint) --number.scale;
  } else if (number.kept.size() < kSignificantDigits) {
    number.kept += c;
    if (afterPoint) --number.scale;
  } else if (!afterPoint) {
    ++number.scale;  // a dropped digit still counts for the magnitude
  }
}

std::size_t scanMantissa(std::string_view text, std::size_t pos, Decimal& number) {
  bool afterPoint = false;
  for (; pos < text.size(); ++pos) {
    if (text[pos] == '.' && !afterPoint) {
      afterPoint = true;
    } else if (isDigit(text[pos])) {
      addDigit(text[pos], afterPoint, number);
    } else {
      break;
    }
  }
  return pos;
}

int scanExponent(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || !isExponentLetter(text[pos])) return 0;
  ++pos;
  const bool negative = pos < text.size() && text[pos] == '-';
  if (pos < text.size() && isSign(text[pos])) ++pos;
  int value = 0;
  for (; pos < text.size() && isDigit(text[pos]); ++pos) {
    value = std::min(value * 10 + (text[pos] - '0'), kExponentCap);
  }
  return negative ? -value : value;
}

// kept x 10^power, correctly rounded; out of double range it saturates.
double magnitude(const std::string& kept, int power) {
  const std::string digits = kept + 'e' + std::to_string(power);
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    return power > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return value;
}

double decimalValue(std::string_view text) {
  Decimal number;
  std::size_t pos = 0;
  if (!text.empty() && isSign(text.front())) {
    number.negative = text.front() == '-';
    ++pos;
  }
  pos = scanMantissa(text, pos, number);
  if (!number.anyDigit) return 0;
  if (number.kept.empty()) return number.negative ? -0.0 : 0.0;
  const double value = magnitude(number.kept, number.scale + scanExponent(text, pos));
  return number.negative ? -value : value;
}

double roundHalfEven(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;
  if (fraction > 0.5) return below + 1;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

std::string_view withoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

// The usual line number: a sign at most and up to 15 digits, not followed by
// a point or an exponent. Up to 15 digits a double holds the number exactly,
// so this is the value the full reading gives, without its digit string.
bool plainDecimalValue(std::string_view text, double& value) {
  constexpr std::size_t kExactDigits = 15;
  std::size_t pos = 0;
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && isSign(text.front())) ++pos;
  const std::size_t first = pos;
  std::uint64_t whole = 0;
  for (; pos < text.size() && isDigit(text[pos]); ++pos) {
    if (pos - first == kExactDigits) return false;
    whole = whole * 10 + static_cast<std::uint64_t>(text[pos] - '0');
  }
  if (pos == first) return false;
  if (pos < text.size() && (text[pos] == '.' || isExponentLetter(text[pos]))) return false;
  value = static_cast<double>(whole);
  if (negative) value = -value;
  return true;
}

}  // namespace

double numericValue(std::string_view text) {
  const std::string_view rest = withoutLeadingBlanks(text);
  double value = 0;
  if (plainDecimalValue(rest, value)) return value;
  if (!rest.empty() && rest.front() == '&') return basedValue(rest.substr(1));
  return decimalValue(rest);
}

double numericValueInFull(std::string_view text) {
  const std::string_view rest = withoutLeadingBlanks(text);
  if (!rest.empty() && rest.front() == '&') return basedValue(rest.substr(1));
  return decimalValue(rest);
}

std::int16_t toSlotIndex(double value) {
  // Nothing this large rounds into 16 bits; checking first also keeps the
  // conversion to float defined for values beyond single range (and NaN).
  if (!(std::fabs(value) < 65536.0)) {
    throw RunError(error::kOverflow, ErrorPlace::kRuleSlotIndex);
  }
  // A whole number is exact in single precision below 65536: nothing to round.
  const auto integral = static_cast<std::int32_t>(value);
  if (integral == value && integral >= std::numeric_limits<std::int16_t>::min() &&
      integral <= std::numeric_limits<std::int16_t>::max()) {
    return static_cast<std::int16_t>(integral);
  }
  const double whole = roundHalfEven(static_cast<float>(value));
  if (whole < std::numeric_limits<std::int16_t>::min() ||
      whole > std::numeric_limits<std::int16_t>::max()) {
    throw RunError(error::kOverflow, ErrorPlace::kRuleSlotIndex);
  }
  return static_cast<std::int16_t>(whole);
}

}  // namespace droptune
