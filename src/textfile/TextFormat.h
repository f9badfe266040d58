#pragma once
// How a text file's lines are to be written back: CR LF for DOS, LF for Unix.
// A file is Unix when it holds an LF and no CR before its end or its first
// 0x1A. Reading does not depend on it: CR LF, CR and LF each end a line.

namespace droptune {

enum class TextFormat { kDos, kUnix };

}  // namespace droptune
