/*
 * Looks a variable up by its CP437 name: asks Windows for the room needed, fetches the wide text,
 * then converts that to CP437.
 */
#include "platform/windows/WindowsEnvironment.h"

#include <windows.h>

#include <vector>

#include "platform/windows/WideText.h"

namespace droptune::windows {

std::optional<std::string> WindowsEnvironment::value(const std::string& name) const {
  const std::wstring wide = WideText::fromCp437(name);
  ::SetLastError(ERROR_SUCCESS);
  const DWORD needed = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (needed == 0) {
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::vector<wchar_t> text(needed);
  const DWORD length = ::GetEnvironmentVariableW(wide.c_str(), text.data(), needed);
  // `needed` counts the terminator, `length` does not: "ABC" gives 4, then 3; `needed` or more
  // means the value grew between the calls.
  if (length == 0 || length >= needed) return std::string();
  std::string bytes;
  WideText::toCp437(std::wstring_view(text.data(), length), bytes);
  return bytes;
}

}  // namespace droptune::windows
