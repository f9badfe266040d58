// Must not build: the POSIX host sits below the console; only the renderer,
// below both, turns its changes into bytes.
#include "console/TextScreen.h"
