#include "conversion/DropFileArgument.h"

namespace droptune {

DropFileArgument DropFileArgument::of(const std::string& tail) {
  DropFileArgument argument;
  const auto first = tail.find_first_not_of(' ');
  if (first != std::string::npos) argument.given = tail.substr(first);
  argument.path = argument.given.empty() ? Line(kDefaultName) : argument.given;
  return argument;
}

std::vector<Line> DropFileArgument::missingPieces() const {
  if (given.empty()) return {"Can't find DOOR.SYS in this Directory... Terminating.."};
  return {"Can't find DOOR.SYS in ", given, "... Terminating.."};
}

std::string DropFileArgument::missingText() const {
  std::string text;
  for (const Line& piece : missingPieces()) text += piece;
  return text;
}

}  // namespace droptune
