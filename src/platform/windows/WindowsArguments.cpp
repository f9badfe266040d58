#include "platform/windows/WindowsArguments.h"

namespace droptune::windows {
namespace {

bool blank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::vector<WindowsArgument> WindowsArguments::split(std::wstring_view line) {
  std::vector<WindowsArgument> arguments;
  std::size_t at = 0;
  if (line.empty()) return arguments;
  WindowsArgument program;
  if (line[0] == L'"') {
    const std::size_t close = line.find(L'"', 1);
    program.text = line.substr(1, close == std::wstring_view::npos ? close : close - 1);
    at = close == std::wstring_view::npos ? line.size() : close + 1;
  } else {
    while (at < line.size() && !blank(line[at])) ++at;
    program.text = line.substr(0, at);
  }
  arguments.push_back(program);
  for (;;) {
    while (at < line.size() && blank(line[at])) ++at;
    if (at >= line.size()) break;
    WindowsArgument argument;
    argument.start = at;
    bool quoted = false;
    while (at < line.size() && (quoted || !blank(line[at]))) {
      std::size_t slashes = 0;
      while (at < line.size() && line[at] == L'\\') {
        ++slashes;
        ++at;
      }
      if (at < line.size() && line[at] == L'"') {
        argument.text.append(slashes / 2, L'\\');
        if (slashes % 2 == 1) {
          argument.text += L'"';
        } else if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
          // "" inside quotes is one quote, as the runtime since 2008 reads it.
          argument.text += L'"';
          ++at;
        } else {
          quoted = !quoted;
        }
        ++at;
      } else {
        argument.text.append(slashes, L'\\');
        if (slashes == 0 && at < line.size()) argument.text += line[at++];
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace droptune::windows
