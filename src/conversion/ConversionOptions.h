#pragma once
// What a companion command is told to do to the drop file besides droptune's
// own conversion and the rules: caps on numeric lines, lines set from a
// template, the line ends written and the name the door opens. Plain data,
// filled from the command line by the add and set functions, each of which
// gives a usage error in words ("" when the value is taken).
#include <string>
#include <string_view>
#include <vector>

#include "base/Line.h"
#include "textfile/TextFormat.h"

namespace droptune {

enum class LineEnds { kKeep, kDos, kUnix };

struct LineCap {
  int line = 0;
  int most = 0;        // 0..kMostCap
  std::string origin;  // the option as typed, for warnings
};

struct LineSetting {
  int line = 0;
  Line text;  // a template: {line:N}, {dir}, {env:NAME}
};

struct ConversionOptions {
  // The largest value a cap writes: a 16-bit signed counter's.
  static constexpr int kMostCap = 32767;

  std::vector<LineCap> caps;          // in the order given
  std::vector<LineSetting> settings;  // in the order given
  LineEnds lineEnds = LineEnds::kKeep;
  std::string name;  // "" when the door opens the drop file's own name

  // "LINE=N": line LINE (1..52) at most N (0..32767).
  std::string addCap(std::string_view value);
  // "MINUTES": line 19 at most MINUTES and line 18 at most MINUTES x 60,
  // that product held to 32767.
  std::string addCapTime(std::string_view value);
  // "LINE=TEXT": line LINE set to TEXT expanded, after the rules.
  std::string addSetting(std::string_view value);
  // "dos", "unix" or "keep".
  std::string setLineEnds(std::string_view value);
  // A file name without a directory.
  std::string setName(std::string_view value);

  // The line ends to write for a file read with `read`.
  TextFormat formatFor(TextFormat read) const;
  // Whether anything here changes the result beyond the rules.
  bool empty() const;
};

}  // namespace droptune
