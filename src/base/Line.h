#pragma once
// A Line is a byte string of CP437 characters without its line end. Every
// string the program handles is bounded by kMaxLineLength; code that builds
// a longer one raises error 15.
#include <cstddef>
#include <string>

namespace droptune {

using Line = std::string;

inline constexpr std::size_t kMaxLineLength = 32750;

}  // namespace droptune
