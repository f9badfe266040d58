#include "conversion/NumericValue.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/ErrorNumber.h"
#include "base/RunError.h"

namespace droptune {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct TextCase {
  std::string text;
  double expected;
};

TEST(NumericValueTest, GivesTheValueOfTheLeadingNumber) {
  const TextCase cases[] = {
      // clang-format off
      // Plain numbers and what ends them.
      {"", 0}, {"7", 7}, {"  7", 7}, {"\t\n 7", 7}, {"7 x", 7}, {"1 2", 1},
      {"\v7", 0}, {"\f7", 0}, {"x7", 0}, {"abc", 0}, {"1,5", 1},
      // Forms a library conversion would accept and this one must not.
      {"0x10", 0}, {"inf", 0}, {"nan", 0}, {"infinity", 0}, {"0b1", 0},
      // One sign, one point, anywhere among the digits.
      {"+5", 5}, {"-5", -5}, {"+-5", 0}, {"--5", 0}, {"- 5", 0}, {"+", 0},
      {".", 0}, {"-.", 0}, {".5", 0.5}, {"5.", 5}, {"-.25", -0.25},
      {"1.2.3", 1.2}, {"2.5", 2.5}, {"2.5000001", 2.5000001}, {"0.000123", 0.000123},
      {"007", 7}, {"-0", 0},
      // Exponents: four letters, their own sign, digits optional.
      {"1E1", 10}, {"1e1", 10}, {"1D1", 10}, {"1d1", 10}, {"1E+2", 100},
      {"1E-2", 0.01}, {"5e-1", 0.5}, {"1E", 1}, {"1E+", 1}, {"1E-", 1},
      {"1EE2", 1}, {"1E+-2", 1}, {"1E2.5", 100}, {"1E2E3", 100}, {"1E 2", 1},
      {"E5", 0}, {".E5", 0}, {"1F2", 1}, {"12.5E-1", 1.25},
      {"1E400", kInfinity}, {"-1E400", -kInfinity}, {"1E-400", 0},
      {"1E00000000000000000003", 1000},
      // Only 18 significant digits: 9007199254740993 lies halfway between two
      // doubles, so the dropped "0001" decides nothing and the tie goes even.
      {"9007199254740993.0001", 9007199254740992.0},
      {"0000000009007199254740993.0001", 9007199254740992.0},
      {"9007199254740993.00000001", 9007199254740992.0},
      {"9007199254740993.001", 9007199254740992.0},
      {"9007199254740993.01", 9007199254740994.0},
      {"1.2345678901234567899", 1.23456789012345678},
      {"12345678901234567890123", 12345678901234567800000.0},
      {std::string(400, '9'), kInfinity},
      // Based whole numbers: 16 unsigned bits read as signed.
      {"&H1A", 26}, {"&h1a", 26}, {"&HFFFF", -1}, {"&H8000", -32768},
      {"&H7FFF", 32767}, {"&H0000FFFF", -1}, {"&H10000", 0}, {"&HFFFF0", 0},
      {"&H", 0}, {"&", 0}, {"&HG", 0}, {"&H1G", 1}, {" \t\n&H10", 16},
      {"&B101", 5}, {"&b102", 2}, {"&B2", 0}, {"&B" + std::string(17, '1'), 0},
      {"&O17", 15}, {"&o17", 15}, {"&Q17", 15}, {"&q17", 15},
      // Any other byte after "&" is the first octal digit, if it is one.
      {"&17", 15}, {"&78", 7}, {"&8", 0}, {"&Z", 0}, {"& 7", 0},
      {"&177777", -1}, {"&200000", 0}, {"-&H10", 0}, {"&H1.5", 1}, {"&H1E1", 481},
      // clang-format on
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(numericValue(c.text), c.expected);
  }
}

TEST(NumericValueTest, ExponentIsCappedAt9999EitherWay) {
  // A long mantissa moves the value back into range, so the cap shows.
  const std::string tiny = "0." + std::string(9990, '0') + "1";  // 1E-9991
  const std::string huge = "1" + std::string(10005, '0');        // 1E10005
  EXPECT_EQ(numericValue(tiny + "E10000"), 1e8);
  EXPECT_EQ(numericValue(tiny + "E9999"), 1e8);
  EXPECT_EQ(numericValue(tiny + "E9998"), 1e7);
  EXPECT_EQ(numericValue(huge + "E-99999"), 1e6);
  EXPECT_EQ(numericValue(huge + "D-9999"), 1e6);
}

// The shortcut for short plain decimals must give what the full reading
// gives, bit for bit (the sign of a zero included), on every text: all
// short texts over the bytes that matter, and digit runs on either side of
// the shortcut's 15-digit limit with whatever may follow them.
TEST(NumericValueTest, ShortcutForPlainDecimalsAgreesWithTheFullReading) {
  std::vector<std::string> texts = {""};
  const std::string alphabet = "019-+.Ed x&\t";
  for (std::size_t length = 1, from = 0; length <= 5; ++length) {
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i) {
      for (char c : alphabet) texts.push_back(texts[i] + c);
    }
    from = to;
  }
  for (std::size_t digits = 13; digits <= 19; ++digits) {
    for (const std::string lead : {"", "-", "+", " ", "-0", "000"}) {
      for (const std::string tail : {"", ".", ".5", "E2", "d-1", " 7", "x", "9"}) {
        texts.push_back(lead + std::string(digits, '9') + tail);
        texts.push_back(lead + "1" + std::string(digits - 1, '0') + tail);
        texts.push_back(lead + std::string(digits, '0') + tail);
      }
    }
  }
  for (const std::string& text : texts) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(numericValue(text)),
              std::bit_cast<std::uint64_t>(numericValueInFull(text)))
        << ::testing::PrintToString(text);
  }
}

struct IndexCase {
  double value;
  std::optional<int> expected;  // none: raises 6
};

TEST(NumericValueTest, RoundsThroughSingleThenToEven) {
  const IndexCase cases[] = {
      // clang-format off
      {0, 0}, {-0.0, 0}, {1e-300, 0}, {7, 7}, {52.5, 52}, {26, 26},
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
      {2.4, 2}, {2.6, 3}, {-2.6, -3},
      // Single precision first: these are halves only as floats.
      {2.5000001, 2}, {3.4999999, 4}, {2.50001, 3},
      {3.5 - std::ldexp(1, -23), 4},  // tie between floats, even one is 3.5
      {4.5 + std::ldexp(1, -22), 4},  // tie between floats, even one is 4.5
      // The 16-bit range after both roundings.
      {32767, 32767}, {32767.4, 32767}, {32767.5, std::nullopt},
      {32767.4999, std::nullopt}, {-32768, -32768}, {-32768.5, -32768},
      {-32768.6, std::nullopt}, {40000, std::nullopt}, {-40000, std::nullopt},
      {65536, std::nullopt}, {1e30, std::nullopt}, {1e300, std::nullopt},
      {kInfinity, std::nullopt}, {-kInfinity, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      // clang-format on
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.value));
    if (c.expected) {
      EXPECT_EQ(toSlotIndex(c.value), *c.expected);
      continue;
    }
    try {
      toSlotIndex(c.value);
      ADD_FAILURE() << "no error raised";
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), error::kOverflow);
      EXPECT_EQ(e.place(), ErrorPlace::kRuleSlotIndex);
    }
  }
}

}  // namespace
}  // namespace droptune
