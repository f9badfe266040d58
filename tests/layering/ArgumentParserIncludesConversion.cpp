// Must not build: the argument parser knows no conversion.
#include "conversion/RunSequence.h"
