#include "platform/windows/WindowsCommandLine.h"

#include <windows.h>

#include "platform/windows/WideText.h"

namespace droptune::windows {

CommandTail commandTailOf(std::wstring_view commandLine) {
  std::size_t end = 0;
  if (!commandLine.empty() && commandLine[0] == L'"') {
    const auto close = commandLine.find(L'"', 1);
    end = close == std::wstring_view::npos ? commandLine.size() : close + 1;
  } else {
    end = commandLine.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = commandLine.size();
  }
  const auto start = commandLine.find_first_not_of(L" \t", end);
  CommandTail tail;
  if (start == std::wstring_view::npos) return tail;
  tail.representable = WideText::toCp437(commandLine.substr(start), tail.text);
  return tail;
}

CommandTail processCommandTail() {
  const wchar_t* line = ::GetCommandLineW();
  CommandTail tail = commandTailOf(line != nullptr ? std::wstring_view(line) : std::wstring_view());
  tail.slashAsksForHelp = true;
  return tail;
}

}  // namespace droptune::windows
