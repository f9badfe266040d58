// Must not build: the POSIX host sits below the text files (the locale
// needs none of them).
#include "textfile/TextLineReader.h"
