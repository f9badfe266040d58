// Must not build: the text files sit below the console.
#include "console/ProgressRow.h"
