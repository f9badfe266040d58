// Must not build: the renderer sits below the hosts that use it.
#include "platform/posix/TerminalDisplay.h"
