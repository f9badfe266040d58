#include "console/BannerTable.h"

#include <array>
#include <cstddef>

namespace droptune {
namespace {

// A piece of a chunk: `text`, `times` over.
struct Run {
  template <std::size_t N>
  constexpr Run(const char (&literal)[N]) : text(literal, N - 1), times(1) {}
  constexpr Run(std::string_view text, int times = 1) : text(text), times(times) {}
  std::string_view text;
  int times;
};

constexpr Run spaces(int count) { return {" ", count}; }
constexpr Run kEnd{"", 0};  // closes a chunk
constexpr auto& kAddress = BannerTable::kAddressLines;

// The eleven chunks, one source line per screen row drawn. The glyphs are
// CP437: \xDB full block, \xDD left half, \xDE right half, \xDF upper half.
// clang-format off
constexpr Run kRuns[] = {
    "\x1b[2;1H\x1b[0;30;44m", spaces(79),
    "\x1b[3;1H", spaces(7), "\x1b[1;37;47m\xDD", spaces(59), "\x1b[40m\x1b[s",
    kEnd,
    "\x1b[u\x1b[47m", spaces(4), "\x1b[30m\xDE\x1b[44m", spaces(7),
    "\x1b[4;1H", spaces(6), "\x1b[0;30;44m\xDB\x1b[1;37;47m\xDD", spaces(6), "\x1b[0;30;47m",
        "Kestrelix Utility DROPTUNE is Altering your DOOR.SYS", spaces(5),
        "\x1b[1m\xDE\x1b[44m", spaces(7),
    "\x1b[5;1H", spaces(6), "\x1b[0;30;44m\xDB\x1b[1;37;47m\xDD", spaces(4), "\x1b[40m\x1b[s",
    kEnd,
    "\x1b[u\x1b[47m", spaces(20), "\x1b[0;30;47m", "as Programmed.", spaces(25),
        "\x1b[1m\xDE\x1b[44m", spaces(7),
    "\x1b[6;1H", spaces(6), "\x1b[0;30;44m\xDB\x1b[1;37;47m\xDD", spaces(6), "\x1b[0;30;47m",
        "If you find this program useful and continue to", " ", "\x1b[40m\x1b[s",
    kEnd,
    "\x1b[u\x1b[47m", "use", spaces(6), "\x1b[1m\xDE\x1b[44m", spaces(7),
    "\x1b[7;1H", spaces(6), "\x1b[0;30;44m\xDB\x1b[1;37;47m\xDD", spaces(17), "\x1b[0;30;47m",
        "it, please send a $5 Spot to:", spaces(17), "\x1b[1m\xDE\x1b[44m", spaces(7),
    "\x1b[8;1H", spaces(6), "\x1b[0;30;44m\xDB\x1b[1;37;47m\xDD", "\x1b[40m\x1b[s",
    kEnd,
    "\x1b[u\x1b[47m", spaces(63), "\x1b[30m\xDE\x1b[44m", spaces(7),
    "\x1b[9;1H", spaces(6), "\x1b[0;30;44m", {"\xDF", 64}, spaces(9),
    "\x1b[10;1H", " ", "\x1b[40m\x1b[s",
    kEnd,
    "\x1b[u\x1b[44m", spaces(26), "\x1b[1;37;47m\xDD", spaces(2), "\x1b[0;30;47m", kAddress[0],
        "\x1b[1m\xDE\x1b[44m", spaces(28),
    "\x1b[11;1H", spaces(26), "\x1b[0;30;44m\xDB\x1b[1;37;47m\xDD", spaces(2), "\x1b[0;30;47m",
        kAddress[1].substr(0, 10), "\x1b[40m\x1b[s",
    kEnd,
    "\x1b[u\x1b[47m", kAddress[1].substr(10), "\x1b[1m\xDE\x1b[44m", spaces(28),
    "\x1b[12;1H", spaces(26), "\x1b[0;30;44m\xDB\x1b[1;37;47m\xDD", spaces(2), "\x1b[0;30;47m",
        kAddress[2], "\x1b[1m\xDE\x1b[44m", spaces(28),
    "\x1b[13;1H", spaces(4), "\x1b[40m\x1b[s",
    kEnd,
    "\x1b[u\x1b[44m", spaces(22), "\x1b[0;30;44m\xDB\x1b[1;37;47m\xDD", spaces(2), "\x1b[0;30;47m",
        kAddress[3], "\x1b[1m\xDE\x1b[44m", spaces(28),
    "\x1b[14;1H", spaces(26), "\x1b[0;30;44m\xDB\x1b[1;37;47m\xDD", spaces(2), "\x1b[0;30;47m",
        kAddress[4].substr(0, 3), "\x1b[40m\x1b[s",
    kEnd,
    "\x1b[u\x1b[47m", kAddress[4].substr(3), "\x1b[1m\xDE\x1b[44m", spaces(28),
    "\x1b[15;1H", spaces(26), "\x1b[0;30;44m", {"\xDF", 23}, spaces(30),
    "\x1b[16;1H", spaces(18), "\x1b[40m\x1b[s",
    kEnd,
    "\x1b[u\x1b[1;37;47m\xDD", spaces(3), "\x1b[0;30;47m", "and feel EXTRA Good about yourself.",
        spaces(3), "\x1b[1m\xDE\x1b[44m", spaces(18),
    "\x1b[17;1H", spaces(17), "\x1b[0;30;44m\xDB\x1b[1;37;47m\xDD", " ", "\x1b[0;30;47m",
        "otherwise, the guilt will be unbearable.", "\x1b[40m\x1b[s",
    kEnd,
    "\x1b[u\x1b[47m\x1b[1m\xDE\x1b[44m", spaces(18),
    "\x1b[18;1H", spaces(17), "\x1b[0;30;44m", {"\xDF", 42}, spaces(20),
    "\x1b[19;1H\x1b[20;1H\x1b[21;1H\x1b[22;1H\x1b[23;1H\x1b[24;1H\x1b[25;1H", "\x1b[0m\x1b[255D",
    kEnd,
};
// clang-format on

// The stream built from the table by the compiler: the program carries its
// 2,187 bytes as they are written, with no work left for the run.
constexpr std::size_t streamLength() {
  std::size_t bytes = 0;
  for (const Run& run : kRuns) bytes += run.times == 0 ? 2 : run.text.size() * run.times;
  return bytes - 2;  // no line end after the last chunk
}

constexpr std::size_t chunkCount() {
  std::size_t count = 0;
  for (const Run& run : kRuns) count += run.times == 0 ? 1 : 0;
  return count;
}

static_assert(chunkCount() == BannerTable::kChunkCount);
static_assert(streamLength() == 2187);

struct Stream {
  std::array<char, streamLength()> bytes{};
  std::array<std::size_t, BannerTable::kChunkCount> starts{};
  std::array<std::size_t, BannerTable::kChunkCount> ends{};
};

consteval Stream build() {
  Stream stream;
  std::size_t at = 0;
  std::size_t chunk = 0;
  for (const Run& run : kRuns) {
    if (run.times == 0) {
      stream.ends[chunk++] = at;
      if (chunk == BannerTable::kChunkCount) break;
      stream.bytes[at++] = '\r';
      stream.bytes[at++] = '\n';
      stream.starts[chunk] = at;
      continue;
    }
    for (int i = 0; i < run.times; ++i) {
      for (char c : run.text) stream.bytes[at++] = c;
    }
  }
  return stream;
}

constexpr Stream kStream = build();

}  // namespace

std::string_view BannerTable::stream() { return {kStream.bytes.data(), kStream.bytes.size()}; }

std::array<std::string_view, BannerTable::kChunkCount> BannerTable::chunks() {
  std::array<std::string_view, kChunkCount> chunks;
  for (std::size_t i = 0; i < kChunkCount; ++i) {
    chunks[i] = stream().substr(kStream.starts[i], kStream.ends[i] - kStream.starts[i]);
  }
  return chunks;
}

}  // namespace droptune
