#include "console/StartupBanner.h"

#include "console/BannerTable.h"
#include "textfile/TextLineWriter.h"

namespace droptune {

void StartupBanner::show(ByteSink& console) {
  const std::vector<Line> chunks = BannerTable::chunks();
  TextLineWriter writer(console);
  for (std::size_t i = 0; i + 1 < chunks.size(); ++i) writer.writeLine(chunks[i]);
  writer.writeText(chunks.back());
  writer.close();
}

}  // namespace droptune
