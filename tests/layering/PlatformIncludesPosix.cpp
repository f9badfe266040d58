// Must not build: the host interfaces know nothing of a host.
#include "platform/posix/SignalGuard.h"
