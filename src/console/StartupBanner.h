#pragma once
// The program's title screen, drawn by the console's ANSI interpreter from
// the fixed banner stream on standard output.
#include "platform/ByteSink.h"

namespace droptune {

class StartupBanner {
 public:
  // Writes the banner stream to the console device in one request: chunks 1
  // to 10 each followed by CR LF, then chunk 11 alone, 2,187 bytes in all.
  // Raises nothing.
  static void show(ByteSink& console);
};

}  // namespace droptune
