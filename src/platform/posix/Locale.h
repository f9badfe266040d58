#pragma once
// Whether the user's locale (from the environment) encodes text as UTF-8, so
// CP437 glyphs must be sent to the terminal as their Unicode forms.
#include <string_view>

namespace droptune::posix {

// LC_ALL, else LC_CTYPE, else LANG, as POSIX orders them.
bool localeIsUtf8();
// Whether a locale name ("de_DE.UTF-8@euro", "C.utf8") names the UTF-8
// codeset.
bool namesUtf8(std::string_view locale);

}  // namespace droptune::posix
