#include "textfile/TextLineReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "textfile/FileName.h"
#include "textfile/PathLookup.h"

namespace droptune {
namespace {

constexpr int kCtrlZ = 0x1A;
constexpr int kNoByte = -1;

void appendByte(Line& line, int byte) {
  try {
    line += static_cast<char>(byte);
  } catch (const std::bad_alloc&) {
    throw RunError(error::kOutOfStringSpace, ErrorPlace::kReaderOutOfMemory);
  }
}

void appendRun(Line& line, const char* bytes, std::size_t count) {
  try {
    line.append(bytes, count);
  } catch (const std::bad_alloc&) {
    throw RunError(error::kOutOfStringSpace, ErrorPlace::kReaderOutOfMemory);
  }
}

// Where the first CR or LF of the `count` bytes at `run` stands; `count`
// when there is none.
std::size_t findLineEnd(const char* run, std::size_t count) {
  const void* lf = std::memchr(run, '\n', count);
  const std::size_t beforeLf =
      lf == nullptr ? count : static_cast<std::size_t>(static_cast<const char*>(lf) - run);
  const void* cr = std::memchr(run, '\r', beforeLf);
  return cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - run) : beforeLf;
}

}  // namespace

TextLineReader::TextLineReader(FileSystem& files) : files_(files) {}

TextLineReader::~TextLineReader() { close(); }

void TextLineReader::refuseName(const Line& name) {
  if (FileName::isBad(name)) throw RunError(error::kBadFileName, ErrorPlace::kReaderOpenName);
  if (FileName::selectsConsole(name)) {
    throw RunError(error::kBadFileMode, ErrorPlace::kReaderOpenConsole);
  }
}

void TextLineReader::open(const Line& name, ErrorPlace place) {
  refuseName(name);
  close();
  // As spelled first: only a name that is not there is looked up case-blind
  // (and the file opened under the name found).
  path_ = name;
  OpenResult opened = files_.openForReading(path_);
  if (opened.error == error::kFileNotFound || opened.error == error::kPathNotFound) {
    path_ = PathLookup(files_).resolve(name);
    if (path_ != name) opened = files_.openForReading(path_);
  }
  raiseIfFailed(opened.error, place);
  ownsHandle_ = true;
  handle_ = opened.handle;
  before_ = opened.statusKnown ? opened.status : files_.statusOf(opened.handle);
  raiseIfFailed(before_.error, ErrorPlace::kReaderStatus);
  start(opened.handle);
}

void TextLineReader::open(const HeldFile& held) {
  close();
  path_ = held.path();
  ownsHandle_ = false;
  before_ = held.status;
  start(held.handle);
}

// The size and the change time tell a file written meanwhile: a write that
// keeps the size still moves the change time.
void TextLineReader::requireUnchanged() {
  requireOpen(ErrorPlace::kReaderNotOpen);
  const FileStatus now = files_.statusOf(handle_);
  raiseIfFailed(now.error, ErrorPlace::kReaderStatus);
  const bool same = now.size == before_.size && now.changed == before_.changed;
  before_ = now;
  if (!same) throw RunError(error::kWriteProtected, ErrorPlace::kReaderChanged);
}

void TextLineReader::rewind() {
  requireOpen(ErrorPlace::kReaderNotOpen);
  start(handle_);
}

void TextLineReader::start(FileHandle handle) {
  handle_ = handle;
  nextBlockAt_ = 0;
  blockEnd_ = nextIndex_ = kBlockSize;
  fastLimit_ = 0;
  atPhysicalEnd_ = false;
  formatKnown_ = false;
  format_ = TextFormat::kDos;
  ahead_.clear();
  aheadIndex_ = 0;
  readBlock(ErrorPlace::kReaderFirstBlock);
}

void TextLineReader::close() {
  if (handle_ < 0) return;
  // Nothing was written, so a failing close loses nothing.
  if (ownsHandle_) files_.close(handle_);
  handle_ = -1;
  fastLimit_ = 0;
}

void TextLineReader::requireOpen(ErrorPlace place) const {
  if (handle_ < 0) throw RunError(error::kNotOpen, place);
}

// The next block into the buffer's second half; the bytes before it stay.
void TextLineReader::readBlock(ErrorPlace place) {
  fastLimit_ = 0;
  char* block = buffer_.data() + kBlockSize;
  const IoResult read = files_.readAt(handle_, nextBlockAt_, block, kBlockSize);
  raiseIfFailed(read.error, place);
  nextBlockAt_ += read.count;
  blockEnd_ = static_cast<std::uint16_t>(kBlockSize + read.count);
  atPhysicalEnd_ = read.count == 0;
  endOfFileAt_ = blockEnd_;
  const void* first = std::memchr(block, kCtrlZ, read.count);
  if (first != nullptr) {
    endOfFileAt_ = static_cast<std::uint16_t>(static_cast<const char*>(first) - buffer_.data());
  }
}

// Lets takeLineInBlock take lines from the next byte on, where it may.
void TextLineReader::allowFastLines() {
  fastLimit_ = 0;
  if (handle_ < 0 || !formatKnown_ || aheadIndex_ < ahead_.size()) return;
  std::size_t limit = endOfFileAt_;
  if (limit == blockEnd_ && blockEnd_ > kBlockSize && buffer_[blockEnd_ - 1] == '\r') --limit;
  fastLimit_ = static_cast<std::uint16_t>(limit);
}

// Reads the next block when the current one is used up; false at the
// physical end of the file.
bool TextLineReader::fillIfUsedUp(ErrorPlace place) {
  if (nextIndex_ < blockEnd_) return true;
  if (atPhysicalEnd_) return false;
  readBlock(place);
  nextIndex_ = kBlockSize;
  return !atPhysicalEnd_;
}

// A line that has not ended in the block (the bytes left of it, and no 0x1A
// among them) goes on in the next one, read exactly where the byte-by-byte
// reading would read it: the bytes left move before the block and the line
// is taken whole when it ends there. False, with the bytes left in place,
// for anything else, which readLineInRuns takes.
bool TextLineReader::carryIntoNextBlock(std::string_view& line) {
  if (fastLimit_ == 0 || atPhysicalEnd_) return false;
  const std::size_t rest = static_cast<std::size_t>(blockEnd_ - nextIndex_);
  if (rest > kBlockSize || endOfFileAt_ < blockEnd_) return false;
  std::memmove(buffer_.data() + kBlockSize - rest, buffer_.data() + nextIndex_, rest);
  nextIndex_ = static_cast<std::uint16_t>(kBlockSize - rest);
  // A CR left at the end waits for the byte after it.
  const bool endsWithCr = rest > 0 && buffer_[kBlockSize - 1] == '\r';
  readBlock(endsWithCr ? ErrorPlace::kReaderLineEndBlock : ErrorPlace::kReaderNextBlock);
  if (endsWithCr) {
    line = std::string_view(buffer_.data() + nextIndex_, rest - 1);
    nextIndex_ = kBlockSize;
    if (nextIndex_ < blockEnd_ && buffer_[nextIndex_] == '\n') ++nextIndex_;
    allowFastLines();
    return true;
  }
  allowFastLines();
  return takeLineInBlock(line);
}

int TextLineReader::peek(ErrorPlace place) {
  if (aheadIndex_ < ahead_.size()) return static_cast<unsigned char>(ahead_[aheadIndex_]);
  if (!fillIfUsedUp(place)) return kNoByte;
  return static_cast<unsigned char>(buffer_[nextIndex_]);
}

// Consumes the byte the last peek returned.
void TextLineReader::advance() {
  if (aheadIndex_ < ahead_.size()) {
    if (++aheadIndex_ == ahead_.size()) {
      ahead_ = std::string();
      aheadIndex_ = 0;
    }
    return;
  }
  ++nextIndex_;
}

// Reading goes on from `offset`, with the next block read there.
void TextLineReader::resumeAt(std::uint64_t offset) {
  nextBlockAt_ = offset;
  blockEnd_ = nextIndex_ = kBlockSize;
  endOfFileAt_ = blockEnd_;
  atPhysicalEnd_ = false;
}

bool TextLineReader::atEndOfBlocks() {
  // The usual case without a call: the next byte waits in the block.
  if (handle_ >= 0 && aheadIndex_ >= ahead_.size() && nextIndex_ < blockEnd_) {
    return buffer_[nextIndex_] == kEndOfFile;
  }
  requireOpen(ErrorPlace::kReaderAtEndNotOpen);
  const int next = peek(ErrorPlace::kReaderAtEndBlock);
  allowFastLines();
  return next == kNoByte || next == kCtrlZ;
}

// The first line ends at its first CR or LF. After an LF, the rest of the file is searched for
// a CR up to its end or first 0x1A: a file holding one is DOS, to be written back with CR LF.
Line TextLineReader::readFirstLine() {
  Line first;
  bool endedByLf = false;
  for (;;) {
    const int next = peek(ErrorPlace::kReaderNextBlock);
    if (next == kNoByte || next == kCtrlZ) break;
    advance();
    if (next == '\r') {
      formatKnown_ = true;
      if (peek(ErrorPlace::kReaderLineEndBlock) == '\n') advance();
      return first;
    }
    if (next == '\n') {
      endedByLf = true;
      break;
    }
    if (first.size() == kMaxLineLength) {
      throw RunError(error::kLineTooLong, ErrorPlace::kReaderLineTooLong);
    }
    appendByte(first, next);
  }
  formatKnown_ = true;
  if (!endedByLf) {
    if (first.empty()) throw RunError(error::kInputPastEnd, ErrorPlace::kReaderPastEnd);
    return first;
  }
  format_ = findsCrAhead() ? TextFormat::kDos : TextFormat::kUnix;
  return first;
}

// Searches from the reader's place (in the block; nothing is ahead yet) for a CR before the end
// or the first 0x1A. The bytes searched are kept, up to a line's length, to be handed out as the
// next lines; past that, reading goes on from where the kept bytes stop.
bool TextLineReader::findsCrAhead() {
  const std::uint64_t restStart = nextBlockAt_ - static_cast<std::uint64_t>(blockEnd_ - nextIndex_);
  std::string kept;
  std::uint64_t searched = 0;
  bool found = false;
  while (!found && fillIfUsedUp(ErrorPlace::kReaderNextBlock)) {
    const char* run = buffer_.data() + nextIndex_;
    const auto available = static_cast<std::size_t>(blockEnd_ - nextIndex_);
    const void* ctrlZ = endOfFileAt_ < blockEnd_ ? std::memchr(run, kCtrlZ, available) : nullptr;
    const std::size_t length =
        ctrlZ == nullptr ? available
                         : static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - run);
    found = std::memchr(run, '\r', length) != nullptr;
    appendRun(kept, run, std::min(length, kMaxLineLength - kept.size()));
    searched += length;
    nextIndex_ = static_cast<std::uint16_t>(nextIndex_ + length);
    if (ctrlZ != nullptr) break;
  }
  if (kept.size() < searched) resumeAt(restStart + kept.size());
  ahead_ = std::move(kept);
  aheadIndex_ = 0;
  return found;
}

// A run at a time rather than a byte at a time: each block (or what the
// first line kept ahead) is searched for the line end and 0x1A, and the
// bytes before them are appended at once. Blocks are read exactly when the
// byte loop would read them.
Line TextLineReader::readLine() {
  Line line;
  readLine(line);
  return line;
}

void TextLineReader::readLineInRuns(Line& result) {
  requireOpen(ErrorPlace::kReaderNotOpen);
  // Bytes are taken here one run at a time: takeLineInBlock waits.
  fastLimit_ = 0;
  if (!formatKnown_) {
    result = readFirstLine();
    allowFastLines();
    return;
  }
  result.clear();
  for (;;) {
    const char* run;
    std::size_t available;
    const bool fromAhead = aheadIndex_ < ahead_.size();
    if (fromAhead) {
      run = ahead_.data() + aheadIndex_;
      available = ahead_.size() - aheadIndex_;
    } else {
      if (!fillIfUsedUp(ErrorPlace::kReaderNextBlock)) break;
      run = buffer_.data() + nextIndex_;
      available = static_cast<std::size_t>(blockEnd_ - nextIndex_);
    }
    const std::size_t lineEnd = findLineEnd(run, available);
    std::size_t length = lineEnd;
    // A block knows whether it holds a 0x1A at all.
    const void* ctrlZ =
        fromAhead || endOfFileAt_ < blockEnd_ ? std::memchr(run, kCtrlZ, length) : nullptr;
    const bool stopped = ctrlZ != nullptr;
    if (stopped) length = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - run);
    if (length > kMaxLineLength - result.size()) {
      throw RunError(error::kLineTooLong, ErrorPlace::kReaderLineTooLong);
    }
    appendRun(result, run, length);
    const bool ended = !stopped && lineEnd < available;
    const bool endedByCr = ended && run[lineEnd] == '\r';
    skip(length + (ended ? 1 : 0), fromAhead);
    if (stopped) break;
    if (ended) {
      if (endedByCr && peek(ErrorPlace::kReaderLineEndBlock) == '\n') advance();
      allowFastLines();
      return;
    }
  }
  if (result.empty()) throw RunError(error::kInputPastEnd, ErrorPlace::kReaderPastEnd);
  allowFastLines();
}

// Consumes `count` bytes of the current run.
void TextLineReader::skip(std::size_t count, bool fromAhead) {
  if (!fromAhead) {
    nextIndex_ = static_cast<std::uint16_t>(nextIndex_ + count);
    return;
  }
  aheadIndex_ += count;
  if (aheadIndex_ == ahead_.size()) {
    ahead_ = std::string();
    aheadIndex_ = 0;
  }
}

}  // namespace droptune
