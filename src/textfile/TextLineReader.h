#pragma once
// Reads a text file line by line through a 128-byte block: one read request
// per block. CR LF, a lone CR and a lone LF each end a line, whatever the
// file's format; the format (Unix: an LF and no CR before the end) only says
// how the file is to be written back. The first 0x1A ends the file wherever
// it stands.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/ErrorPlace.h"
#include "base/Line.h"
#include "platform/FileSystem.h"
#include "textfile/HeldFile.h"
#include "textfile/TextFormat.h"

namespace droptune {

class TextLineReader {
 public:
  static constexpr std::size_t kBlockSize = 128;

  explicit TextLineReader(FileSystem& files);
  ~TextLineReader();
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;

  // Opens an existing file and reads its first block. Raises 64 for an empty
  // name or one holding "*" or "?", 54 for the console device, 53 when the
  // file does not exist, or the file system's refusal, at `place`.
  void open(const Line& name, ErrorPlace place = ErrorPlace::kReaderOpen);
  // Reads the file `held` holds open from its start; the handle stays the
  // holder's. Raises the first block's refusal.
  void open(const HeldFile& held);
  // Raises what open raises for the name itself, before any lookup.
  static void refuseName(const Line& name);
  // Raises 70 when the file's size or change time is no longer what it was
  // when reading began (another program wrote it meanwhile, without the
  // lock): what was read may be a mix of two versions. The status's own
  // refusal is raised too.
  void requireUnchanged();
  // Reads the file again from its start, its status now the one to hold.
  void rewind();
  // True when nothing is left or the next byte is 0x1A. Raises 52 when closed.
  bool atEnd() {
    // A byte before the limit is one that is there and no 0x1A.
    if (nextIndex_ < fastLimit_) return false;
    return atEndOfBlocks();
  }
  // The next line without its end. Raises 62 at the end, 15 for a line longer
  // than 32,750 bytes, 52 when closed. The first call learns the format.
  Line readLine();
  // The same into `line`, whose storage is kept for the next line; on a
  // failure its content is unspecified.
  void readLine(Line& line) {
    std::string_view view;
    if (takeLineInBlock(view) || carryIntoNextBlock(view)) {
      // Within the buffer: far below the length limit. Not assign(): that
      // one allows for overlapping bytes and costs several times more.
      line.clear();
      line.append(view.data(), view.size());
      return;
    }
    readLineInRuns(line);
  }
  // The next line as a view, valid until the next read or close: of the
  // buffer where the line lies whole within it (no copy), else of `spare`,
  // into which it is read as by readLine. Raises as readLine.
  std::string_view readLineView(Line& spare) {
    std::string_view line;
    if (takeLineInBlock(line) || carryIntoNextBlock(line)) return line;
    readLineInRuns(spare);
    return spare;
  }
  // The next line as a view of the buffer when it lies whole in what was
  // read already; false, with nothing consumed, read or raised, otherwise
  // (then readLine or readLineView takes it). Valid as readLineView's.
  [[gnu::always_inline]] bool takeLineInBlock(std::string_view& line) {
    const std::size_t start = nextIndex_;
    const std::size_t limit = fastLimit_;
    for (std::size_t from = start; from < limit; from += 16) {
      const std::size_t found = lineEndIn16(buffer_.data() + from);
      if (found == 16) continue;
      const std::size_t end = from + found;
      if (end >= limit) return false;
      line = std::string_view(buffer_.data() + start, end - start);
      std::size_t next = end + 1;
      // Below the limit a CR is never the block's last byte.
      if (buffer_[end] == '\r' && buffer_[next] == '\n') ++next;
      nextIndex_ = static_cast<std::uint16_t>(next);
      return true;
    }
    return false;
  }
  // The file's format, known once the first line is read; a file from which
  // no line was read counts as DOS.
  TextFormat format() const { return format_; }
  // Closes the file; does nothing when not open.
  void close();
  // The path as found on the file system by the last open (the name with
  // each component in the case it has there).
  const std::string& path() const { return path_; }

 private:
  static constexpr char kEndOfFile = 0x1A;
  // 16 bytes compared at once; where the vector unit is missing the
  // compiler does it byte by byte, with the same result.
  using Bytes16 = char __attribute__((vector_size(16)));

  // Where the first CR or LF of the 16 bytes at `bytes` stands; 16 when
  // none is there.
  [[gnu::always_inline]] static std::size_t lineEndIn16(const char* bytes) {
    Bytes16 chunk;
    std::memcpy(&chunk, bytes, 16);
    const Bytes16 ends = (chunk == '\n') | (chunk == '\r');
    std::uint64_t low;
    std::uint64_t high;
    std::memcpy(&low, &ends, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(&ends) + 8, 8);
    if (low != 0) return static_cast<std::size_t>(std::countr_zero(low)) >> 3;
    if (high != 0) return 8 + (static_cast<std::size_t>(std::countr_zero(high)) >> 3);
    return 16;
  }

  bool atEndOfBlocks();
  bool carryIntoNextBlock(std::string_view& line);
  void readLineInRuns(Line& line);
  void readBlock(ErrorPlace place);
  void allowFastLines();
  bool fillIfUsedUp(ErrorPlace place);
  int peek(ErrorPlace place);
  void advance();
  void skip(std::size_t count, bool fromAhead);
  void resumeAt(std::uint64_t offset);
  Line readFirstLine();
  bool findsCrAhead();
  void requireOpen(ErrorPlace place) const;
  void start(FileHandle handle);

  FileSystem& files_;
  FileHandle handle_ = -1;
  bool ownsHandle_ = false;
  FileStatus before_;  // as reading began
  std::string path_;
  // A block is read into the second half; the first takes the start of a
  // line that crosses into it from the block before, so that the line lies
  // whole in the buffer. 16 bytes more, so that 16 may be looked at from
  // any byte of it.
  std::array<char, 2 * kBlockSize + 16> buffer_{};
  std::uint16_t blockEnd_ = kBlockSize;   // past the block's bytes
  std::uint16_t nextIndex_ = kBlockSize;  // the next byte to hand out
  std::uint16_t endOfFileAt_ = 0;         // the block's first 0x1A; blockEnd_ when none
  // takeLineInBlock takes a line that ends before it: the first 0x1A or
  // the block's end, less a CR as the block's last byte (whether an LF
  // follows is for the next block to say); 0, so no line, while the format
  // is unknown, bytes wait ahead or the reading goes a run at a time.
  std::uint16_t fastLimit_ = 0;
  // 64 bits: a 32-bit offset would wrap past 4 GiB and read the file again
  // from the start, forever.
  std::uint64_t nextBlockAt_ = 0;  // the file offset of the next block
  bool atPhysicalEnd_ = false;     // a read found nothing more: not asked again
  bool formatKnown_ = false;
  TextFormat format_ = TextFormat::kDos;
  // Bytes scanned past the first line's end while learning the format,
  // handed out before the block's: at most a line's worth, whatever the size
  // of the file.
  std::string ahead_;
  std::size_t aheadIndex_ = 0;
};

}  // namespace droptune
