#pragma once
// What a command tail names, as droptune reads it and as the companion
// commands must read it too: leading blanks dropped, DOOR.SYS when nothing
// is left, and the message a run shows when no such file is found.
#include <string>
#include <vector>

#include "base/Line.h"

namespace droptune {

struct DropFileArgument {
  static constexpr char kDefaultName[] = "DOOR.SYS";

  Line given;  // the tail without its leading blanks; "" when nothing is left
  Line path;   // `given`, or DOOR.SYS

  static DropFileArgument of(const std::string& tail);

  // "Can't find DOOR.SYS in ..." in the pieces the progress row fits one by
  // one; `missingText` joins them.
  std::vector<Line> missingPieces() const;
  std::string missingText() const;
};

}  // namespace droptune
