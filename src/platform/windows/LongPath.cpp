#include "platform/windows/LongPath.h"

#include <windows.h>

#include <string_view>

namespace droptune::windows {
namespace {

constexpr std::size_t kShortEnough = MAX_PATH - 12;

bool startsWith(std::wstring_view text, std::wstring_view start) {
  return text.substr(0, start.size()) == start;
}

}  // namespace

std::wstring LongPath::of(const std::wstring& name) {
  if (startsWith(name, L"\\\\?\\") || startsWith(name, L"\\\\.\\")) return name;
  const DWORD needed = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return name;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return name;
  full.resize(length);
  if (full.size() < kShortEnough || startsWith(full, L"\\\\?\\") || startsWith(full, L"\\\\.\\")) {
    return name;
  }
  // A share's name, \\server\share\..., has its own form.
  if (startsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace droptune::windows
