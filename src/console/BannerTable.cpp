#include "console/BannerTable.h"

#include <initializer_list>

namespace droptune {
namespace {

constexpr char kFullBlock = '\xDB';
constexpr char kLeftHalf = '\xDD';
constexpr char kRightHalf = '\xDE';
constexpr char kUpperHalf = '\xDF';

Line esc(std::string_view sequence) {
  Line escape(1, '\x1b');
  escape.append(sequence);
  return escape;
}
Line repeat(char byte, std::size_t count) { return Line(count, byte); }
Line spaces(std::size_t count) { return repeat(' ', count); }
Line glyph(char byte) { return repeat(byte, 1); }

// Characters `first` to `last` (from 1) of address line `number` (from 1).
Line address(std::size_t number, std::size_t first = 1,
             std::size_t last = BannerTable::kAddressLength) {
  return Line(BannerTable::kAddressLines[number - 1].substr(first - 1, last - first + 1));
}

Line join(std::initializer_list<Line> items) {
  Line chunk;
  for (const Line& item : items) chunk += item;
  return chunk;
}

}  // namespace

// One chunk per block; a new line inside a block starts at each jump to the
// next screen row.
std::vector<Line> BannerTable::chunks() {
  return {
      join({esc("[2;1H"), esc("[0;30;44m"), spaces(79),
            esc("[3;1H"), spaces(7), esc("[1;37;47m"), glyph(kLeftHalf), spaces(59),
            esc("[40m"), esc("[s")}),
      join({esc("[u"), esc("[47m"), spaces(4), esc("[30m"), glyph(kRightHalf), esc("[44m"),
            spaces(7),
            esc("[4;1H"), spaces(6), esc("[0;30;44m"), glyph(kFullBlock), esc("[1;37;47m"),
            glyph(kLeftHalf), spaces(6), esc("[0;30;47m"),
            "Kestrelix Utility DROPTUNE is Altering your DOOR.SYS", spaces(5), esc("[1m"),
            glyph(kRightHalf), esc("[44m"), spaces(7),
            esc("[5;1H"), spaces(6), esc("[0;30;44m"), glyph(kFullBlock), esc("[1;37;47m"),
            glyph(kLeftHalf), spaces(4),
            esc("[40m"), esc("[s")}),
      join({esc("[u"), esc("[47m"), spaces(20), esc("[0;30;47m"), "as Programmed.", spaces(25),
            esc("[1m"), glyph(kRightHalf), esc("[44m"), spaces(7),
            esc("[6;1H"), spaces(6), esc("[0;30;44m"), glyph(kFullBlock), esc("[1;37;47m"),
            glyph(kLeftHalf), spaces(6), esc("[0;30;47m"),
            "If you find this program useful and continue to", spaces(1),
            esc("[40m"), esc("[s")}),
      join({esc("[u"), esc("[47m"), "use", spaces(6), esc("[1m"), glyph(kRightHalf), esc("[44m"),
            spaces(7),
            esc("[7;1H"), spaces(6), esc("[0;30;44m"), glyph(kFullBlock), esc("[1;37;47m"),
            glyph(kLeftHalf), spaces(17), esc("[0;30;47m"), "it, please send a $5 Spot to:",
            spaces(17), esc("[1m"), glyph(kRightHalf), esc("[44m"), spaces(7),
            esc("[8;1H"), spaces(6), esc("[0;30;44m"), glyph(kFullBlock), esc("[1;37;47m"),
            glyph(kLeftHalf),
            esc("[40m"), esc("[s")}),
      join({esc("[u"), esc("[47m"), spaces(63), esc("[30m"), glyph(kRightHalf), esc("[44m"),
            spaces(7),
            esc("[9;1H"), spaces(6), esc("[0;30;44m"), repeat(kUpperHalf, 64), spaces(9),
            esc("[10;1H"), spaces(1),
            esc("[40m"), esc("[s")}),
      join({esc("[u"), esc("[44m"), spaces(26), esc("[1;37;47m"), glyph(kLeftHalf), spaces(2),
            esc("[0;30;47m"), address(1), esc("[1m"), glyph(kRightHalf), esc("[44m"),
            spaces(28),
            esc("[11;1H"), spaces(26), esc("[0;30;44m"), glyph(kFullBlock), esc("[1;37;47m"),
            glyph(kLeftHalf), spaces(2), esc("[0;30;47m"), address(2, 1, 10),
            esc("[40m"), esc("[s")}),
      join({esc("[u"), esc("[47m"), address(2, 11, 20), esc("[1m"), glyph(kRightHalf),
            esc("[44m"), spaces(28),
            esc("[12;1H"), spaces(26), esc("[0;30;44m"), glyph(kFullBlock), esc("[1;37;47m"),
            glyph(kLeftHalf), spaces(2), esc("[0;30;47m"), address(3), esc("[1m"),
            glyph(kRightHalf), esc("[44m"), spaces(28),
            esc("[13;1H"), spaces(4),
            esc("[40m"), esc("[s")}),
      join({esc("[u"), esc("[44m"), spaces(22), esc("[0;30;44m"), glyph(kFullBlock),
            esc("[1;37;47m"), glyph(kLeftHalf), spaces(2), esc("[0;30;47m"), address(4),
            esc("[1m"), glyph(kRightHalf), esc("[44m"), spaces(28),
            esc("[14;1H"), spaces(26), esc("[0;30;44m"), glyph(kFullBlock), esc("[1;37;47m"),
            glyph(kLeftHalf), spaces(2), esc("[0;30;47m"), address(5, 1, 3),
            esc("[40m"), esc("[s")}),
      join({esc("[u"), esc("[47m"), address(5, 4, 20), esc("[1m"), glyph(kRightHalf),
            esc("[44m"), spaces(28),
            esc("[15;1H"), spaces(26), esc("[0;30;44m"), repeat(kUpperHalf, 23), spaces(30),
            esc("[16;1H"), spaces(18),
            esc("[40m"), esc("[s")}),
      join({esc("[u"), esc("[1;37;47m"), glyph(kLeftHalf), spaces(3), esc("[0;30;47m"),
            "and feel EXTRA Good about yourself.", spaces(3), esc("[1m"), glyph(kRightHalf),
            esc("[44m"), spaces(18),
            esc("[17;1H"), spaces(17), esc("[0;30;44m"), glyph(kFullBlock), esc("[1;37;47m"),
            glyph(kLeftHalf), spaces(1), esc("[0;30;47m"),
            "otherwise, the guilt will be unbearable.",
            esc("[40m"), esc("[s")}),
      join({esc("[u"), esc("[47m"), esc("[1m"), glyph(kRightHalf), esc("[44m"), spaces(18),
            esc("[18;1H"), spaces(17), esc("[0;30;44m"), repeat(kUpperHalf, 42), spaces(20),
            esc("[19;1H"), esc("[20;1H"), esc("[21;1H"), esc("[22;1H"), esc("[23;1H"),
            esc("[24;1H"), esc("[25;1H"), esc("[0m"), esc("[255D")}),
  };
}

}  // namespace droptune
