#include "textfile/TextLineReader.h"

#include <new>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "textfile/FileName.h"
#include "textfile/PathLookup.h"

namespace droptune {
namespace {

constexpr int kCtrlZ = 0x1A;
constexpr int kNoByte = -1;

}  // namespace

TextLineReader::TextLineReader(FileSystem& files) : files_(files) {}

TextLineReader::~TextLineReader() { close(); }

void TextLineReader::open(const Line& name, ErrorPlace place) {
  if (FileName::isBad(name)) throw RunError(error::kBadFileName, ErrorPlace::kReaderOpenName);
  if (FileName::selectsConsole(name)) {
    throw RunError(error::kBadFileMode, ErrorPlace::kReaderOpenConsole);
  }
  path_ = PathLookup(files_).resolve(name);
  const OpenResult opened = files_.openForReading(path_);
  raiseIfFailed(opened.error, place);
  handle_ = opened.handle;
  blockOffset_ = 0;
  blockLength_ = 0;
  nextIndex_ = 0;
  const IoResult read = files_.readAt(handle_, 0, block_.data(), kBlockSize);
  raiseIfFailed(read.error, ErrorPlace::kReaderFirstBlock);
  blockLength_ = static_cast<std::uint16_t>(read.count);
}

void TextLineReader::close() {
  if (handle_ < 0) return;
  files_.close(handle_);  // nothing was written, so a failing close loses nothing
  handle_ = -1;
}

void TextLineReader::requireOpen(ErrorPlace place) const {
  if (handle_ < 0) throw RunError(error::kNotOpen, place);
}

// Reads the next block when the current one is used up; false at the
// physical end of the file.
bool TextLineReader::fillIfUsedUp(ErrorPlace place) {
  if (nextIndex_ < blockLength_) return true;
  blockOffset_ += blockLength_;
  const IoResult read = files_.readAt(handle_, blockOffset_, block_.data(), kBlockSize);
  raiseIfFailed(read.error, place);
  blockLength_ = static_cast<std::uint16_t>(read.count);
  nextIndex_ = 0;
  return blockLength_ > 0;
}

int TextLineReader::peek(ErrorPlace place) {
  if (!fillIfUsedUp(place)) return kNoByte;
  return static_cast<unsigned char>(block_[nextIndex_]);
}

bool TextLineReader::atEnd() {
  requireOpen(ErrorPlace::kReaderAtEndNotOpen);
  const int next = peek(ErrorPlace::kReaderAtEndBlock);
  return next == kNoByte || next == kCtrlZ;
}

Line TextLineReader::readLine() {
  requireOpen(ErrorPlace::kReaderNotOpen);
  Line result;
  for (;;) {
    const int next = peek(ErrorPlace::kReaderNextBlock);
    if (next == kNoByte || next == kCtrlZ) {
      if (result.empty()) throw RunError(error::kInputPastEnd, ErrorPlace::kReaderPastEnd);
      return result;
    }
    ++nextIndex_;
    if (next == '\r') {
      if (peek(ErrorPlace::kReaderLineEndBlock) == '\n') ++nextIndex_;
      return result;
    }
    if (result.size() == kMaxLineLength) {
      throw RunError(error::kLineTooLong, ErrorPlace::kReaderLineTooLong);
    }
    try {
      result += static_cast<char>(next);
    } catch (const std::bad_alloc&) {
      throw RunError(error::kOutOfStringSpace, ErrorPlace::kReaderOutOfMemory);
    }
  }
}

}  // namespace droptune
