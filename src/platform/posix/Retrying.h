#pragma once
// Any system call can be interrupted (on FUSE and NFS even a stat or an
// unlink), and a signal the program goes on after must not turn into a
// refusal: `call` is made again while it fails with EINTR.
#include <cerrno>

namespace droptune::posix {

template <typename Call>
auto retrying(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace droptune::posix
