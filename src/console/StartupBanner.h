#pragma once
// The program's title screen, drawn by the console's ANSI interpreter from
// the fixed banner stream on standard output.
#include "platform/ByteSink.h"
#include "platform/FileSystem.h"

namespace droptune {

class StartupBanner {
 public:
  // Writes the banner stream to the console device "CONS:": chunks 1 to 10
  // each followed by CR LF, then chunk 11 alone, 2,187 bytes in all. Touches
  // no file; raises nothing.
  static void show(FileSystem& files, ByteSink& console);
};

}  // namespace droptune
