#include "platform/posix/Locale.h"

#include <gtest/gtest.h>

namespace droptune::posix {
namespace {

TEST(LocaleTest, TheCodesetOfTheNameDecides) {
  const struct {
    const char* name;
    bool utf8;
  } cases[] = {
      {"C.UTF-8", true},
      {"en_US.utf8", true},
      {"de_DE.UTF-8@euro", true},
      {"sv_SE.Utf_8", true},
      {"C", false},
      {"POSIX", false},
      {"en_US", false},
      {"en_US.ISO-8859-1", false},
      {"ja_JP.eucJP", false},
      {"de_DE@euro", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(namesUtf8(c.name), c.utf8) << c.name;
  }
}

}  // namespace
}  // namespace droptune::posix
