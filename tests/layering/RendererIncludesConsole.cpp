// Must not build: the renderer sits below the console.
#include "console/TextScreen.h"
