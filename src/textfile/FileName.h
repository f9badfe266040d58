#pragma once
// What a file name given to a reader or writer means before it reaches the
// file system: the console device, a bad name, or a path.
#include "base/Line.h"

namespace droptune {

class FileName {
 public:
  // True when the first five bytes, in capitals, are "CONS:".
  static bool selectsConsole(const Line& name);
  // True for an empty name or one holding "*" or "?" (error 64).
  static bool isBad(const Line& name);
};

}  // namespace droptune
