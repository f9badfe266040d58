#include "console/StartupBanner.h"

#include "console/BannerTable.h"

namespace droptune {

// The constant stream in one write request: nothing else reaches the
// terminal in between, so it shows the picture the chunks draw one by one.
void StartupBanner::show(ByteSink& console) { console.write(BannerTable::stream()); }

}  // namespace droptune
