// The line reader over a large file, through its 128-byte block, beside a
// plain read of the same file in large blocks: the floor that no reader of
// this file can beat. The in-memory run leaves out the system calls, so the
// gap between the two reader runs is what the block size costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/PosixFileSystem.h"
#include "support/MemoryFileSystem.h"
#include "support/TempDirectory.h"
#include "textfile/TextLineReader.h"

namespace droptune::bench {
namespace {

constexpr std::size_t kFileBytes = std::size_t{32} << 20;
constexpr std::size_t kLargeBlock = std::size_t{64} << 10;
constexpr char kFileName[] = "LINES.TXT";

// Lines of 0 to 60 letters, each ending in CR LF, like a long rule file.
std::string textOfLines(std::size_t size) {
  std::string text;
  text.reserve(size + 64);
  std::uint32_t seed = 1;
  while (text.size() < size) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t length = (seed >> 16) % 61;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('A' + (seed + i) % 26);
    text += "\r\n";
  }
  return text;
}

// Every line of the file through the reader; the bytes taken, line ends included.
std::int64_t readAllLines(FileSystem& files, const Line& name) {
  TextLineReader reader(files);
  reader.open(name);
  std::int64_t bytes = 0;
  while (!reader.atEnd()) bytes += static_cast<std::int64_t>(reader.readLine().size()) + 2;
  reader.close();
  return bytes;
}

// The same file in large blocks through the same file-system interface.
std::int64_t readLargeBlocks(FileSystem& files, const std::string& path, std::vector<char>& block) {
  const OpenResult opened = files.openForReading(path);
  if (opened.error != 0) return 0;
  std::uint64_t offset = 0;
  for (;;) {
    const IoResult read = files.readAt(opened.handle, offset, block.data(), block.size());
    if (read.error != 0 || read.count == 0) break;
    offset += read.count;
  }
  files.close(opened.handle);
  return static_cast<std::int64_t>(offset);
}

void checkWhole(benchmark::State& state, std::int64_t bytes, std::size_t expected) {
  if (bytes != static_cast<std::int64_t>(expected)) state.SkipWithError("file not read whole");
}

void BM_LineReaderOnDisk(benchmark::State& state) {
  const testing::TempDirectory directory;
  const std::string text = textOfLines(kFileBytes);
  directory.write(kFileName, text);
  posix::PosixFileSystem files;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    bytes = readAllLines(files, directory.file(kFileName));
    benchmark::DoNotOptimize(bytes);
  }
  checkWhole(state, bytes, text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_LineReaderOnDisk)->Unit(benchmark::kMillisecond);

void BM_LineReaderInMemory(benchmark::State& state) {
  testing::MemoryFileSystem files;
  const std::string text = textOfLines(kFileBytes);
  files.addFile(kFileName, text);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    bytes = readAllLines(files, kFileName);
    benchmark::DoNotOptimize(bytes);
  }
  checkWhole(state, bytes, text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_LineReaderInMemory)->Unit(benchmark::kMillisecond);

void BM_LargeBlocksOnDiskFloor(benchmark::State& state) {
  const testing::TempDirectory directory;
  const std::string text = textOfLines(kFileBytes);
  directory.write(kFileName, text);
  posix::PosixFileSystem files;
  std::vector<char> block(kLargeBlock);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    bytes = readLargeBlocks(files, directory.file(kFileName), block);
    benchmark::DoNotOptimize(block.data());
  }
  checkWhole(state, bytes, text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_LargeBlocksOnDiskFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace droptune::bench
