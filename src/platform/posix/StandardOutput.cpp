#include "platform/posix/StandardOutput.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/Cp437.h"
#include "platform/posix/Locale.h"
#include "platform/posix/Retrying.h"

namespace droptune::posix {
namespace {

bool isBannerGlyph(unsigned char byte) {
  return byte == 0xDB || byte == 0xDD || byte == 0xDE || byte == 0xDF;
}

bool isTerminal(int fd) {
  termios settings{};
  return retrying([&] { return ::tcgetattr(fd, &settings); }) == 0;
}

// Until `fd` can take bytes again; false when it never will.
bool waitUntilWritable(int fd) {
  pollfd ready{fd, POLLOUT, 0};
  for (;;) {
    const int count = ::poll(&ready, 1, -1);
    if (count > 0) return (ready.revents & POLLOUT) != 0;
    if (count < 0 && errno != EINTR) return false;
  }
}

}  // namespace

StandardOutput::StandardOutput()
    : StandardOutput(STDOUT_FILENO, isTerminal(STDOUT_FILENO) && localeIsUtf8()) {}

StandardOutput::StandardOutput(int fd, bool translateGlyphs)
    : fd_(fd), translateGlyphs_(translateGlyphs) {}

void StandardOutput::write(std::string_view bytes) {
  // A UTF-8 terminal would show the raw CP437 bytes as invalid text.
  if (translateGlyphs_) {
    writeAll(forUtf8Terminal(bytes));
  } else {
    writeAll(bytes);
  }
}

std::string StandardOutput::forUtf8Terminal(std::string_view bytes) {
  std::string result;
  result.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (isBannerGlyph(byte)) {
      result += cp437ToUtf8(static_cast<std::uint8_t>(byte));
    } else {
      result += c;
    }
  }
  return result;
}

void StandardOutput::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    // A non-blocking output (set so by whoever shares it) gets the rest
    // when it can take it, as a blocking one would.
    if (count < 0 && errno == EAGAIN && waitUntilWritable(fd_)) continue;
    if (count <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

}  // namespace droptune::posix
