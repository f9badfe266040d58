#pragma once
// Standard output as the console device (and standard error for the report
// lines). Bytes go out unchanged, except that on a terminal whose locale is
// UTF-8 the four CP437 block glyphs of the banner (0xDB, 0xDD, 0xDE, 0xDF)
// are sent in their UTF-8 forms so that the picture shows. No buffer: each
// write reaches the host before it returns.
#include <string>
#include <string_view>

#include "platform/ByteSink.h"

namespace droptune::posix {

class StandardOutput : public ByteSink {
 public:
  // Standard output (fd 1); translates when it is a terminal and the locale
  // is UTF-8.
  StandardOutput();
  // Writes to `fd`, translating the glyphs as `translateGlyphs` says.
  StandardOutput(int fd, bool translateGlyphs);

  // Gives up silently when the host refuses the bytes: the console reports
  // no status.
  void write(std::string_view bytes) override;

  // `bytes` as a UTF-8 terminal must receive them: the four glyphs in their
  // UTF-8 forms, every other byte (escape sequences included) unchanged.
  static std::string forUtf8Terminal(std::string_view bytes);

 private:
  void writeAll(std::string_view bytes);

  int fd_;
  bool translateGlyphs_;
};

}  // namespace droptune::posix
