#include "platform/posix/StandardError.h"

#include <unistd.h>

#include <cerrno>

namespace droptune::posix {

void StandardError::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // nowhere left to report to
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

}  // namespace droptune::posix
