#pragma once
// A small disk that can fill up: a fresh tmpfs mounted in a mount namespace
// of its own, seen only by a forked child and the processes it starts.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace droptune::testing {

class PrivateTmpfs {
 public:
  // Forks a child that mounts a tmpfs of `bytes` (whole pages) on the
  // existing directory `mountPoint`, runs `body` there and hands back the
  // texts it returned. Empty when this process may not make a namespace or
  // mount (not root, or a container that refuses). `body` runs in the child:
  // it must not use test assertions, and what it leaves on the tmpfs is gone
  // afterwards. Throws std::runtime_error when the child fails otherwise.
  static std::optional<std::vector<std::string>> run(
      const std::string& mountPoint, std::size_t bytes,
      const std::function<std::vector<std::string>()>& body);
};

}  // namespace droptune::testing
