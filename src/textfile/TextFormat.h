#pragma once
// How a text file ends its lines. DOS: CR LF or a lone CR ends a line and a
// lone LF is an ordinary byte. Unix: LF ends a line; a file is read as Unix
// when it holds an LF and no CR before its end or its first 0x1A.

namespace droptune {

enum class TextFormat { kDos, kUnix };

}  // namespace droptune
