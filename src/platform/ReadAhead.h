#pragma once
// Small reads of one regular file served from a larger one, as DOS served
// its 128-byte records from its buffers: the reader's requests stay as they
// are, the system sees one read per 16 KiB, on either host. A file read
// through any other handle, or changed by this process, is read afresh.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/FileSystem.h"

namespace droptune {

class ReadAhead {
 public:
  static constexpr std::size_t kSpan = 16384;

  // Reads for `handle` are served from here from now on; nothing else is.
  void follow(FileHandle handle);
  // What was read may no longer be what the file holds.
  void forget() { length_ = 0; }
  // The handle is gone, and its number may come back for another file.
  void release(FileHandle handle);

  bool follows(FileHandle handle, std::size_t size) const {
    return handle == handle_ && size <= kSmall;
  }
  bool holds(std::uint64_t offset, std::size_t size) const;
  IoResult copy(std::uint64_t offset, char* buffer, std::size_t size) const;

  // Where the file's next kSpan bytes are read to; `filled` then takes the
  // result of that read at `offset` and serves the request from it.
  char* space();
  IoResult filled(std::uint64_t offset, IoResult read, char* buffer, std::size_t size);

 private:
  static constexpr std::size_t kSmall = 4096;

  FileHandle handle_ = -1;
  std::unique_ptr<char[]> bytes_;  // not cleared: the kernel writes what is read
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
};

}  // namespace droptune
