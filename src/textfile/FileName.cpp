/*
 * Judges a name by its bytes alone, opening nothing.
 */
#include "textfile/FileName.h"

#include "base/Cp437.h"

namespace droptune {

// "cons:x" selects it too; shorter names never match.
bool FileName::selectsConsole(const Line& name) {
  return toUpperCp437(name.substr(0, 5)) == "CONS:";
}

bool FileName::isBad(const Line& name) {
  return name.empty() || name.find_first_of("*?") != Line::npos;
}

}  // namespace droptune
