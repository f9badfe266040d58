#include "platform/posix/Locale.h"

#include <cstdlib>
#include <string>

namespace droptune::posix {

// Read from the name, not by loading the locale: loading reads several files
// at every start, gives up when a signal cuts into one of them, and needs
// the locale installed on this host, while the name says what the terminal
// expects.
bool localeIsUtf8() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return namesUtf8(value);
  }
  return false;
}

bool namesUtf8(std::string_view locale) {
  const auto dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view codeset = locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
  std::string plain;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    plain += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return plain == "utf8";
}

}  // namespace droptune::posix
