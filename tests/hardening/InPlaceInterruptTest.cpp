// A file cut for rewriting in place, or created to be written from empty,
// has no other copy on disk, so an interrupt that comes meanwhile waits
// until the file is closed, whole again.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>

#include "platform/posix/PosixFileSystem.h"
#include "support/TempDirectory.h"

namespace droptune {
namespace {

// Set by the test's handler; a signal handler can reach nothing else.
volatile sig_atomic_t caught = 0;

TEST(InPlaceInterruptTest, WaitsUntilTheFileWrittenInPlaceIsClosed) {
  using Start = std::function<FileHandle(posix::PosixFileSystem&, const std::string&)>;
  const struct {
    const char* what;
    Start start;
  } cases[] = {
      {"an existing file cut",
       [](posix::PosixFileSystem& files, const std::string& path) {
         const FileHandle handle = files.openForWriting(path).handle;
         EXPECT_EQ(files.rewindAndCut(handle), 0);
         return handle;
       }},
      {"a new file",
       [](posix::PosixFileSystem& files, const std::string& path) {
         return files.createFile(path + ".new").handle;
       }},
  };
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = [](int) { caught = 1; };
  ASSERT_EQ(::sigaction(SIGTERM, &action, &previous), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDirectory directory;
    directory.write("F", "old content");
    posix::PosixFileSystem files;
    const FileHandle handle = c.start(files, directory.file("F"));
    ASSERT_GE(handle, 0);
    caught = 0;
    ::raise(SIGTERM);
    EXPECT_EQ(caught, 0) << "acted on the interrupt while the file is incomplete";
    EXPECT_EQ(files.write(handle, "new").count, 3u);
    EXPECT_EQ(files.close(handle), 0);
    EXPECT_EQ(caught, 1) << "the interrupt was lost";
    caught = 0;
    ::raise(SIGTERM);
    EXPECT_EQ(caught, 1) << "interrupts still held after the close";
  }
  ::sigaction(SIGTERM, &previous, nullptr);
}

}  // namespace
}  // namespace droptune
