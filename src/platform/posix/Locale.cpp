#include "platform/posix/Locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace droptune::posix {

bool localeIsUtf8() {
  // Only the character type is taken from the environment; number formats
  // stay "C" so nothing else in the program changes meaning.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace droptune::posix
