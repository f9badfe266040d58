// Must not build: the console writes bytes to a sink, not through the text
// files.
#include "textfile/TextLineWriter.h"
