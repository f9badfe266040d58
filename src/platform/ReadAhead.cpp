#include "platform/ReadAhead.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace droptune {

void ReadAhead::follow(FileHandle handle) {
  handle_ = handle;
  length_ = 0;
}

void ReadAhead::release(FileHandle handle) {
  if (handle != handle_) return;
  handle_ = -1;
  length_ = 0;
}

// A span that came back short ended at the end of the file: what lies
// inside it is served, a read at or past its end goes to the file again, so
// a file that grew meanwhile reads as it would without the span.
bool ReadAhead::holds(std::uint64_t offset, std::size_t size) const {
  if (offset < start_ || offset >= start_ + length_) return false;
  return offset + size <= start_ + length_ || length_ < kSpan;
}

IoResult ReadAhead::copy(std::uint64_t offset, char* buffer, std::size_t size) const {
  const auto from = static_cast<std::size_t>(offset - start_);
  const std::size_t count = std::min(size, length_ - from);
  std::memcpy(buffer, bytes_.get() + from, count);
  return {count, 0};
}

char* ReadAhead::space() {
  if (!bytes_) bytes_ = std::make_unique_for_overwrite<char[]>(kSpan);
  length_ = 0;
  return bytes_.get();
}

IoResult ReadAhead::filled(std::uint64_t offset, IoResult read, char* buffer, std::size_t size) {
  if (read.error != 0 || read.count == 0) return read;
  start_ = offset;
  length_ = read.count;
  return copy(offset, buffer, size);
}

}  // namespace droptune
