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
    // A line end waiting in the block means a line is there.
    if ((endsLow_ | endsHigh_) != 0) return false;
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
    std::size_t end;
    if (endsLow_ != 0) {
      end = static_cast<std::size_t>(std::countr_zero(endsLow_));
      endsLow_ &= endsLow_ - 1;
    } else if (endsHigh_ != 0) {
      end = 64 + static_cast<std::size_t>(std::countr_zero(endsHigh_));
      endsHigh_ &= endsHigh_ - 1;
    } else {
      return false;
    }
    end += kBlockSize;
    line = std::string_view(buffer_.data() + nextIndex_, end - nextIndex_);
    std::size_t next = end + 1;
    // A CR is marked only where the byte after it is in the block.
    if (buffer_[end] == '\r' && buffer_[next] == '\n') {
      ++next;
      if (endsLow_ != 0) {
        endsLow_ &= endsLow_ - 1;
      } else {
        endsHigh_ &= endsHigh_ - 1;
      }
    }
    nextIndex_ = static_cast<std::uint16_t>(next);
    return true;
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

  bool atEndOfBlocks();
  bool carryIntoNextBlock(std::string_view& line);
  void readLineInRuns(Line& line);
  void readBlock(ErrorPlace place);
  void markLineEnds();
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
  // whole in the buffer.
  std::array<char, 2 * kBlockSize> buffer_{};
  std::uint16_t blockEnd_ = kBlockSize;   // past the block's bytes
  std::uint16_t nextIndex_ = kBlockSize;  // the next byte to hand out
  std::uint16_t endOfFileAt_ = 0;         // the block's first 0x1A; blockEnd_ when none
  // Where the block's CR and LF bytes stand (bit i for byte i of the block),
  // found once per block, and those of them still to be taken: only line
  // ends that the line reading may take without looking further (none
  // before the next byte, none from a 0x1A on, no CR as the block's last
  // byte), and none at all while the format is unknown or bytes wait ahead.
  std::uint64_t blockEndsLow_ = 0;
  std::uint64_t blockEndsHigh_ = 0;
  std::uint64_t endsLow_ = 0;
  std::uint64_t endsHigh_ = 0;
  bool endsMarked_ = false;  // every line end from the next byte on is in ends*_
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
