#include "platform/posix/StandardOutput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

namespace droptune::posix {
namespace {

// Both ends of a pipe, closed on the way out.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(ends_), 0); }
  ~Pipe() {
    close(ends_[0]);
    close(ends_[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int writeEnd() const { return ends_[1]; }
  // What is in the pipe now; a write that returned has put its bytes here.
  std::string available() const {
    std::string bytes;
    char buffer[256];
    while (pendingBytes() > 0) {
      const ssize_t count = read(ends_[0], buffer, sizeof buffer);
      if (count <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
  }

 private:
  int pendingBytes() const {
    int pending = 0;
    return ioctl(ends_[0], FIONREAD, &pending) == 0 ? pending : 0;
  }

  int ends_[2] = {-1, -1};
};

TEST(StandardOutputTest, Utf8FormReplacesOnlyTheFourBlockGlyphs) {
  EXPECT_EQ(StandardOutput::forUtf8Terminal("\x1b[0;30;44m\xDB\xDD\xDE\xDF A\xB1\r\n"),
            "\x1b[0;30;44m\u2588\u258C\u2590\u2580 A\xB1\r\n");
  EXPECT_EQ(StandardOutput::forUtf8Terminal(""), "");
}

TEST(StandardOutputTest, EachWriteReachesTheHostBeforeItReturns) {
  const struct {
    bool translate;
    const char* written;
    const char* received;
  } cases[] = {
      {false, "\x1b[s\xDB", "\x1b[s\xDB"},
      {true, "\x1b[s\xDB", "\x1b[s\u2588"},
      {true, "\xDF", "\u2580"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    Pipe pipe;
    StandardOutput output(pipe.writeEnd(), c.translate);
    output.write(c.written);
    EXPECT_EQ(pipe.available(), c.received);
  }
}

// Mended: on a non-blocking output that a slow reader empties, the bytes
// after the first full pipe were dropped.
TEST(StandardOutputTest, NonBlockingOutputWaitsUntilItCanTakeMore) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t count; (count = read(ends[0], buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(count));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::string sent;
  for (int i = 0; sent.size() < 300000; ++i) sent += std::to_string(i) + ' ';
  StandardOutput(ends[1], false).write(sent);
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

TEST(StandardOutputTest, StandardOutputThatIsNoTerminalGetsBytesUnchanged) {
  Pipe pipe;
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  ASSERT_GE(saved, 0);
  dup2(pipe.writeEnd(), STDOUT_FILENO);
  {
    StandardOutput output;
    output.write("\xDB\xDD");
  }
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(pipe.available(), "\xDB\xDD");
}

}  // namespace
}  // namespace droptune::posix
