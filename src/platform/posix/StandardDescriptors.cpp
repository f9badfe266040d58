#include "platform/posix/StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace droptune::posix {
namespace {

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// The lowest free number is `fd` itself, as the ones below it are open.
void openOnNothing(int fd) {
  const int flags = (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY;
  for (const char* path : {"/dev/null", "/"}) {  // "/" where /dev is missing: writes fail
    int opened = -1;
    do {
      opened = ::open(path, path[1] == '\0' ? O_RDONLY | O_DIRECTORY : flags);
    } while (opened < 0 && errno == EINTR);
    if (opened == fd) return;
    if (opened >= 0) {
      ::dup2(opened, fd);
      ::close(opened);
      return;
    }
  }
}

}  // namespace

StandardDescriptors::StandardDescriptors() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (isClosed(fd)) openOnNothing(fd);
  }
}

}  // namespace droptune::posix
