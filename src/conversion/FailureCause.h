#pragma once
// The cause of a failure in plain words, for the line that follows the
// report on standard error and for any tool that runs the conversion.
#include <string>

#include "base/RunError.h"

namespace droptune {

// The file concerned and ": " where the failure names one, then what went
// wrong, for example "DOORSYS.CFG: rule 3: line number 60 is not a line of
// the drop file". Bytes are as given; a caller that prints them makes
// control bytes harmless.
std::string failureCause(const RunError& failure);

}  // namespace droptune
