#pragma once
// Names of any length for the wide-character calls. A full path of 248
// characters or more (the limit of a directory's name) goes in its "\\?\"
// form, which every Windows since XP takes up to 32,767 characters, so a
// long path works also where the program's manifest is not honoured
// (Windows 7 and 8.1, or Windows 10 and later without long paths enabled).
// Shorter names go as given, device names among them.
#include <string>

namespace droptune::windows {

class LongPath {
 public:
  static std::wstring of(const std::wstring& name);
};

}  // namespace droptune::windows
