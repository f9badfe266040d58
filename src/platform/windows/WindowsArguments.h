#pragma once
// The arguments of a Windows command line as the C runtime splits them
// (quotes group, backslashes escape only a quote), each with where it
// stands in the line, so that a tail of the line can be handed on exactly
// as the caller typed it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace droptune::windows {

struct WindowsArgument {
  std::wstring text;
  std::size_t start = 0;  // where it begins in the line
};

class WindowsArguments {
 public:
  // The program's name first: it ends at its closing quote, or at the first
  // blank or tab, with no escapes in it.
  static std::vector<WindowsArgument> split(std::wstring_view line);
};

}  // namespace droptune::windows
