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
    // The usual case without a call: the next byte waits in the block.
    if (handle_ >= 0 && aheadIndex_ >= ahead_.size() && nextIndex_ < blockLength_) {
      return block_[nextIndex_] == kEndOfFile;
    }
    return atEndOfBlocks();
  }
  // The next line without its end. Raises 62 at the end, 15 for a line longer
  // than 32,750 bytes, 52 when closed. The first call learns the format.
  Line readLine();
  // The same into `line`, whose storage is kept for the next line; on a
  // failure its content is unspecified.
  void readLine(Line& line) {
    if (handle_ < 0 || !formatKnown_ || !takeLineWithinBlock(line)) readLineInRuns(line);
  }
  // The next line as a view, valid until the next read or close: of the
  // block where the line lies whole within it (no copy), else of `spare`,
  // into which it is read as by readLine. Raises as readLine.
  std::string_view readLineView(Line& spare) {
    std::string_view line;
    if (handle_ >= 0 && formatKnown_ && viewLineWithinBlock(line)) return line;
    readLineInRuns(spare);
    return spare;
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

  // The usual line, whole with its end inside the current block, taken in
  // one step; false, with nothing consumed, for anything else.
  bool takeLineWithinBlock(Line& line) {
    std::string_view view;
    if (!viewLineWithinBlock(view)) return false;
    // Within a block: far below the length limit. Not assign(): that one
    // allows for overlapping bytes and costs several times more.
    line.clear();
    line.append(view.data(), view.size());
    return true;
  }

  // The same as a view of the block, consumed.
  [[gnu::always_inline]] bool viewLineWithinBlock(std::string_view& line) {
    if (aheadIndex_ < ahead_.size() || nextIndex_ >= blockLength_) return false;
    const char* run = block_.data() + nextIndex_;
    const auto available = static_cast<std::size_t>(blockLength_ - nextIndex_);
    const std::size_t length = findLineEnd(run, available);
    if (length == available) return false;
    std::size_t taken = length + 1;
    if (run[length] == '\r') {
      if (taken == available) return false;  // an LF may start the next block
      if (run[taken] == '\n') ++taken;
    }
    if (blockHasEndOfFile_ && std::memchr(run, kEndOfFile, length) != nullptr) return false;
    line = std::string_view(run, length);
    nextIndex_ = static_cast<std::uint16_t>(nextIndex_ + taken);
    return true;
  }

  // Where the first CR or LF of the `count` bytes at `run` stands; `count`
  // when there is none. A rule file's lines are a few bytes, and two memchr
  // calls cost more than such a line: the first 16 bytes are looked at
  // eight at a time (a byte equal to CR or LF leaves a zero byte after the
  // XOR, which the subtraction flags; the lowest flag is always a true one),
  // a long line goes to memchr.
  [[gnu::always_inline]] static std::size_t findLineEnd(const char* run, std::size_t count) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    std::size_t i = 0;
    for (; i + 8 <= count && i < 16; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, run + i, 8);
      const std::uint64_t lf = word ^ (kOnes * '\n');
      const std::uint64_t cr = word ^ (kOnes * '\r');
      const std::uint64_t found = (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighBits;
      if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found) >> 3);
    }
    if (i < 16) {
      for (; i < count; ++i) {
        if (run[i] == '\n' || run[i] == '\r') return i;
      }
      return count;
    }
    const std::size_t rest = count - i;
    const void* lf = std::memchr(run + i, '\n', rest);
    const std::size_t beforeLf =
        lf == nullptr ? rest : static_cast<std::size_t>(static_cast<const char*>(lf) - (run + i));
    const void* cr = std::memchr(run + i, '\r', beforeLf);
    return i + (cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - (run + i))
                              : beforeLf);
  }

  bool atEndOfBlocks();
  void readLineInRuns(Line& line);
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
  std::array<char, kBlockSize> block_{};
  std::uint16_t blockLength_ = 0;
  std::uint16_t nextIndex_ = 0;
  bool blockHasEndOfFile_ = false;  // a 0x1A somewhere in the block
  // 64 bits: a 32-bit offset would wrap past 4 GiB and read the file again
  // from the start, forever.
  std::uint64_t blockOffset_ = 0;
  bool atPhysicalEnd_ = false;  // a read found nothing more: not asked again
  bool formatKnown_ = false;
  TextFormat format_ = TextFormat::kDos;
  // Bytes scanned past the first line's end while learning the format,
  // handed out before the block's: at most a line's worth, whatever the size
  // of the file.
  std::string ahead_;
  std::size_t aheadIndex_ = 0;
};

}  // namespace droptune
