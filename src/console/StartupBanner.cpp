#include "console/StartupBanner.h"

#include "console/BannerTable.h"
#include "textfile/TextLineWriter.h"

namespace droptune {

void StartupBanner::show(ByteSink& console) {
  // The same bytes as a line per chunk, in one write request: nothing else
  // reaches the terminal in between, so it shows the same picture.
  const std::vector<Line> chunks = BannerTable::chunks();
  std::string stream;
  for (std::size_t i = 0; i + 1 < chunks.size(); ++i) stream += chunks[i] + "\r\n";
  stream += chunks.back();
  TextLineWriter writer(console);
  writer.writeText(stream);
  writer.close();
}

}  // namespace droptune
