#include "platform/posix/StandardDescriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <iterator>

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

// One call looks at all three, a closed one answering POLLNVAL; asking for
// no events, it never waits.
StandardDescriptors::StandardDescriptors() {
  pollfd standard[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  int polled = -1;
  do {
    polled = ::poll(standard, std::size(standard), 0);
  } while (polled < 0 && errno == EINTR);
  for (const pollfd& fd : standard) {
    const bool closed = polled < 0 ? isClosed(fd.fd) : (fd.revents & POLLNVAL) != 0;
    if (closed) openOnNothing(fd.fd);
  }
}

}  // namespace droptune::posix
