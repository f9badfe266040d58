#include "platform/windows/CompanionArguments.h"

#include <windows.h>

#include "platform/windows/WideText.h"

namespace droptune::windows {

CompanionArguments CompanionArguments::ofThisProcess() {
  CompanionArguments arguments;
  const wchar_t* line = ::GetCommandLineW();
  arguments.split = WindowsArguments::split(line != nullptr ? line : L"");
  for (std::size_t i = 1; i < arguments.split.size(); ++i) {
    std::string bytes;
    if (!WideText::toCp437(arguments.split[i].text, bytes) && arguments.firstOutsideCp437 < 0) {
      arguments.firstOutsideCp437 = static_cast<int>(i - 1);
    }
    arguments.bytes.push_back(bytes);
  }
  return arguments;
}

}  // namespace droptune::windows
