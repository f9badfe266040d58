// Random rule files applied by RuleFile and by a second, independent reading
// of the rules written another way: the file split as a whole, numbers taken
// apart with regular expressions and converted by the C library, rounding by
// the floating-point environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "base/RunError.h"
#include "console/Progress.h"
#include "conversion/DropFileTable.h"
#include "conversion/RuleFile.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingProgress.h"

namespace droptune {
namespace {

using Slots = std::array<Line, DropFileTable::kSlots>;

// What both readings are compared on. After an error, slots and marks hold the work of the rules
// before it; error 0 means the file was read to its end.
struct Outcome {
  Slots slots;
  std::string marks;
  int error = 0;
};

Slots startingSlots() {
  Slots slots;
  // Slot 0 is left out and stays empty. Slots 23 and 24 then get "" and "0", texts that random
  // match lines also produce, so those rules can hit.
  for (int k = 1; k < DropFileTable::kSlots; ++k) slots[k] = "L" + std::to_string(k);
  slots[23] = "";
  slots[24] = "0";
  return slots;
}

// ---- The independent reading --------------------------------------------

// CR LF, CR and LF each end a line; 0x1A ends the file.
std::vector<Line> splitLines(const std::string& bytes) {
  // Without a 0x1A, find gives npos and substr keeps the whole text.
  const std::string text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<Line> lines;
  std::size_t start = 0;
  // A line end at the very end opens no further line: "a\r\n" gives one line, not two.
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// The random texts are never UTF-8 (0x84 and 0x8E lead no sequence), so
// CP437's upper-casing is the whole model.
Line upper(Line text) {
  // The strings pair by position: a byte found in the first becomes the byte at the same index in
  // the second.
  static const std::string from = "\x84\x94\x81\x82\xA4\x86\x87";
  static const std::string to = "\x8E\x99\x9A\x90\xA5\x8F\x80";
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const auto at = from.find(c);
    if (at != std::string::npos) c = to[at];
  }
  return text;
}

// Without a selector the digits are octal. Reading stops at the first digit the base lacks, so
// "&78" gives 7.
double basedModel(const std::string& selector, const std::string& digits) {
  static const std::string selectors = "HhBbOoQq";
  static const int bases[] = {16, 16, 2, 2, 8, 8, 8, 8};
  const int base = selector.empty() ? 8 : bases[selectors.find(selector[0])];
  static const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string valid;
  for (char c : digits) {
    const auto value =
        alphabet.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (value >= static_cast<std::size_t>(base)) break;
    valid += c;
  }
  // Leading zeros go first so that they don't count towards the 16-digit limit. If there is
  // nothing but zeros, all of it is erased and the value is 0.
  valid.erase(0, valid.find_first_not_of('0'));
  if (valid.empty() || valid.size() > 16) return 0;
  const unsigned long value = std::stoul(valid, nullptr, base);
  if (value > 0xFFFF) return 0;
  // The upper half of the 16 bits is negative: 0xFFFF is 65535 - 65536 = -1.
  return value >= 0x8000 ? static_cast<double>(value) - 65536 : static_cast<double>(value);
}

// Groups 1, 2 and 4 are the sign and the digits before and after the point; 5 and 6 are the sign
// and digits of the exponent.
double decimalModel(const std::smatch& m) {
  std::string digits = m[2].str() + m[4].str();
  if (digits.empty()) return 0;
  std::string exponentDigits = m[6].str();
  exponentDigits.erase(0, exponentDigits.find_first_not_of('0'));
  long exponent = 0;
  if (exponentDigits.size() > 4) {
    exponent = 9999;
  } else if (!exponentDigits.empty()) {
    exponent = std::min(std::stol(exponentDigits), 9999L);
  }
  if (m[5].str() == "-") exponent = -exponent;
  // The digits are joined without their point, and the exponent makes up for it: "12.5E-1" becomes
  // 125 with exponent -1 - 1 = -2, which is 1.25.
  exponent -= static_cast<long>(m[4].length());
  digits.erase(0, digits.find_first_not_of('0'));
  if (digits.empty()) return 0;
  // Digits past the 18th are cut off, not rounded, and each one cut raises the exponent by 1.
  if (digits.size() > 18) {
    exponent += static_cast<long>(digits.size() - 18);
    digits.resize(18);
  }
  const double value = std::strtod((digits + "e" + std::to_string(exponent)).c_str(), nullptr);
  return m[1].str() == "-" ? -value : value;
}

double valueModel(const Line& text) {
  static const std::regex based("[ \t\n]*&([HhBbOoQq]?)([0-9A-Za-z]*)");
  static const std::regex decimal(
      "[ \t\n]*([+-]?)([0-9]*)(\\.?)([0-9]*)(?:[EeDd]([+-]?)([0-9]*))?");
  std::smatch m;
  // The based form must be tried first: every part of the decimal pattern is optional, so it would
  // match nothing at the start of "&H10" and give 0. match_continuous ties both searches to the
  // first byte.
  if (std::regex_search(text, m, based, std::regex_constants::match_continuous)) {
    return basedModel(m[1].str(), m[2].str());
  }
  std::regex_search(text, m, decimal, std::regex_constants::match_continuous);
  return decimalModel(m);
}

struct SlotOrError {
  int slot = 0;
  int error = 0;
};

SlotOrError slotModel(const Line& text) {
  const double value = valueModel(text);
  // Sorts out infinities and huge values before the cast, since a double outside the range of
  // float may not be converted to it.
  if (!std::isfinite(value) || std::fabs(value) > 1e6) return {0, 6};
  // Two roundings: 52.5000001 becomes 52.5 as a float, then 52, because nearbyint takes ties to
  // even in the default rounding mode.
  const double whole = std::nearbyint(static_cast<float>(value));
  // The 16-bit check comes before the slot check, so 40000 gives error 6 and 53 gives error 9.
  if (whole < -32768 || whole > 32767) return {0, 6};
  if (whole < 0 || whole > 52) return {0, 9};
  return {static_cast<int>(whole), 0};
}

Outcome expected(const std::string& file) {
  Outcome out{startingSlots(), "", 0};
  const std::vector<Line> lines = splitLines(file);
  // Only complete groups of three count: with 7 lines there are two rules and the last line is
  // ignored.
  for (std::size_t i = 0; i + 3 <= lines.size(); i += 3) {
    const Line match = upper(lines[i + 1]);
    const Line replacement = upper(lines[i + 2]);
    // An empty number line skips its whole rule but still leaves a mark.
    if (lines[i].empty()) {
      out.marks += Progress::kBlock;
      continue;
    }
    const SlotOrError target = slotModel(lines[i]);
    out.error = target.error;
    // The rules already applied stay in force; nothing is rolled back.
    if (out.error != 0) break;
    Line& slot = out.slots[target.slot];
    if (match == "*") {
      slot = replacement;
      out.marks += 'C';
    }
    // No else here: after "*" has stored a replacement that is itself "*", this test also holds,
    // and the rule leaves both 'C' and 'c'.
    if (slot == match) {
      slot = replacement;
      out.marks += 'c';
    }
  }
  return out;
}

// ---- The real thing ------------------------------------------------------

Outcome actual(const std::string& file) {
  testing::MemoryFileSystem files;
  testing::RecordingProgress progress;
  DropFileTable table;
  const Slots start = startingSlots();
  for (int k = 0; k < DropFileTable::kSlots; ++k) table.setLine(k, start[k]);
  files.addFile(RuleFile::kFileName, file);

  Outcome out;
  try {
    RuleFile(files).applyTo(table, progress);
  } catch (const RunError& e) {
    // Only the number is kept. The table and marks are read after the catch, so a run that failed
    // is compared on its partial work too.
    out.error = e.number();
  }
  for (int k = 0; k < DropFileTable::kSlots; ++k) out.slots[k] = table.line(k);
  out.marks = progress.marks();
  return out;
}

// ---- Random rule files ---------------------------------------------------

class RuleFileGenerator {
 public:
  explicit RuleFileGenerator(unsigned seed) : random_(seed) {}

  std::string file() {
    std::string bytes;
    // Up to 30 rules; a count that three does not divide leaves an incomplete rule at the end.
    const int lines = pick(0, 90);
    const bool unix = chance(20);
    for (int i = 0; i < lines; ++i) {
      bytes += i % 3 == 0 ? lineNumber() : i % 3 == 1 ? matchText() : replacementText();
      if (i + 1 < lines || chance(80)) {
        // One file in five uses LF throughout. In the others about 85% of the line ends are CR LF,
        // 12% CR and 3% LF.
        bytes += unix ? "\n" : chance(85) ? "\r\n" : chance(80) ? "\r" : "\n";
      }
    }
    // The position may equal the size, which puts the 0x1A after the last byte.
    if (chance(3)) bytes.insert(pick(0, static_cast<int>(bytes.size())), 1, '\x1A');
    return bytes;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  char oneOf(const std::string& bytes) {
    return bytes[pick(0, static_cast<int>(bytes.size()) - 1)];
  }

  std::string randomText(const std::string& alphabet, int longest) {
    std::string text(pick(0, longest), ' ');
    for (char& c : text) c = oneOf(alphabet);
    return text;
  }

  std::string inBase(int value, int base) {
    std::string digits;
    // The loop runs at least once, so 0 gives "0" and not an empty text.
    do {
      digits.insert(digits.begin(), "0123456789abcdef"[value % base]);
      value /= base;
    } while (value > 0);
    return digits;
  }

  // Writes the slot in one of many notations. Some move it by rounding: 7 with ".4999999" becomes
  // 7.5 as a float and then 8, and 52 with ".9" gives 53, an error.
  std::string slotText(int slot) {
    switch (pick(0, 8)) {
      case 0:
        return std::string(pick(0, 2), '0') + std::to_string(slot);
      case 1:
        return std::to_string(slot) + "." + std::to_string(pick(0, 9999));
      case 2:
        return std::to_string(slot) + (chance(50) ? ".5" : "E0") + randomText(" x.5", 2);
      case 3:
        return std::string("&") + oneOf("Hh") + inBase(slot, 16);
      case 4:
        return std::string("&") + (chance(50) ? std::string(1, oneOf("OoQq")) : "") +
               inBase(slot, 8);
      case 5:
        return std::string("&") + oneOf("Bb") + inBase(slot, 2);
      case 6:
        return std::to_string(slot) + (chance(50) ? ".4999999" : ".5000001");
      case 7:
        // The point is shifted and the exponent shifts it back: 7 gives "0.7E1" and 12 gives
        // "0.12E+2".
        return "0." + std::to_string(slot) + oneOf("EeDd") + (slot < 10 ? "1" : "+2");
      default:
        return std::string(1, oneOf("+ \t\n")) + std::to_string(slot);
    }
  }

  std::string lineNumber() {
    // About 10% empty, 74% slots, 14% random bytes and 2% certain errors. An error ends the file,
    // so frequent ones would leave later rules untested.
    const int kind = pick(1, 100);
    if (kind <= 10) return "";
    if (kind <= 84) return slotText(pick(0, 52));
    if (kind <= 98) return randomText("0123456789+-.eEdD&HhBbOoQq \t\nx", 7);
    const char* outside[] = {"53", "-1", "40000", "&HFFFF", "52.6", "1E400", "-32769", "32767.5"};
    return outside[pick(0, 7)];
  }

  std::string matchText() {
    const int kind = pick(1, 100);
    if (kind <= 35) return "*";
    if (kind <= 45) return "";
    // Aims at the starting text of a slot; a small "l" also checks that the match text is put in
    // upper case.
    if (kind <= 65) return std::string(1, oneOf("Ll")) + std::to_string(pick(0, 52));
    // Drawn from the replacement pool, so a rule can match what an earlier one stored.
    if (kind <= 90) return replacementText();
    return randomText("aA*\x84\x8E 0", 3);
  }

  std::string replacementText() {
    const char* pool[] = {"a", "B", "*", "", "l5", "\x84x", "0", "Q"};
    return pool[pick(0, 7)];
  }

  std::mt19937 random_;
};

TEST(RuleFileDifferentialTest, RandomFilesAgreeWithIndependentReading) {
  // One generator serves all rounds, so a round's file depends on those before it; the trace
  // prints the file itself.
  RuleFileGenerator generator(20240611);
  for (int round = 0; round < 3000; ++round) {
    const std::string file = generator.file();
    SCOPED_TRACE("round " + std::to_string(round) + ": " + ::testing::PrintToString(file));
    const Outcome want = expected(file);
    const Outcome got = actual(file);
    ASSERT_EQ(got.error, want.error);
    ASSERT_EQ(got.marks, want.marks);
    ASSERT_EQ(got.slots, want.slots);
  }
}

}  // namespace
}  // namespace droptune
