#include "support/PrivateTmpfs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace droptune::testing {
namespace {

constexpr int kNoNamespace = 2;
constexpr int kBodyFailed = 3;

// Each text as its length, a newline and its bytes.
std::string encode(const std::vector<std::string>& texts) {
  std::string bytes;
  for (const std::string& text : texts) bytes += std::to_string(text.size()) + "\n" + text;
  return bytes;
}

std::vector<std::string> decode(const std::string& bytes) {
  std::vector<std::string> texts;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t newline = bytes.find('\n', at);
    if (newline == std::string::npos) throw std::runtime_error("truncated result");
    const std::size_t length = std::stoul(bytes.substr(at, newline - at));
    texts.push_back(bytes.substr(newline + 1, length));
    at = newline + 1 + length;
  }
  return texts;
}

bool mountPrivately(const std::string& mountPoint, std::size_t bytes) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  // Mount events must not travel back to the parent's namespace.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  return ::mount("droptune-test", mountPoint.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    done += static_cast<std::size_t>(count);
  }
}

[[noreturn]] void runChild(const std::string& mountPoint, std::size_t bytes,
                           const std::function<std::vector<std::string>()>& body, int out) {
  if (!mountPrivately(mountPoint, bytes)) ::_exit(kNoNamespace);
  try {
    writeAll(out, encode(body()));
  } catch (...) {
    ::_exit(kBodyFailed);
  }
  ::_exit(0);
}

}  // namespace

std::optional<std::vector<std::string>> PrivateTmpfs::run(
    const std::string& mountPoint, std::size_t bytes,
    const std::function<std::vector<std::string>()>& body) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(pipeFds[0]);
    runChild(mountPoint, bytes, body, pipeFds[1]);
  }
  ::close(pipeFds[1]);
  std::string result;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(pipeFds[0], buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    result.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the child on the private tmpfs failed");
  }
  return decode(result);
}

}  // namespace droptune::testing
