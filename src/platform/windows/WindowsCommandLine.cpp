#include "platform/windows/WindowsCommandLine.h"

#include <windows.h>

#include <string>

#include "platform/windows/WideText.h"

namespace droptune::windows {

namespace {

// "\\?\" and "\\?\UNC\" only ask the system to take the rest as written;
// the program gives every long path that form itself (LongPath), so what
// follows is the name, and the "?" no wildcard.
std::wstring withoutVerbatimPrefix(std::wstring_view path) {
  constexpr std::wstring_view kShare = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kLocal = L"\\\\?\\";
  if (path.substr(0, kShare.size()) == kShare) {
    return L"\\\\" + std::wstring(path.substr(kShare.size()));
  }
  if (path.substr(0, kLocal.size()) == kLocal) return std::wstring(path.substr(kLocal.size()));
  return std::wstring(path);
}

}  // namespace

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
  tail.representable =
      WideText::toCp437(withoutVerbatimPrefix(commandLine.substr(start)), tail.text);
  return tail;
}

CommandTail processCommandTail() {
  const wchar_t* line = ::GetCommandLineW();
  CommandTail tail = commandTailOf(line != nullptr ? std::wstring_view(line) : std::wstring_view());
  tail.slashAsksForHelp = true;
  return tail;
}

}  // namespace droptune::windows
