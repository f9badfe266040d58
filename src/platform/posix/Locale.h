#pragma once
// Whether the user's locale (from the environment) encodes text as UTF-8, so
// CP437 glyphs must be sent to the terminal as their Unicode forms.

namespace droptune::posix {

bool localeIsUtf8();

}  // namespace droptune::posix
