#include "textfile/TextLineWriter.h"

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "textfile/FileName.h"
#include "textfile/FileReplacement.h"
#include "textfile/PathLookup.h"

namespace droptune {

TextLineWriter::TextLineWriter(FileSystem& files, ByteSink& console)
    : files_(files), console_(console) {}

TextLineWriter::~TextLineWriter() {
  // On the way out of a failure: a plain file keeps what was written, a
  // replacement leaves the original as it was.
  if (target_ == Target::kFile) {
    files_.cutAtPosition(handle_);
    files_.close(handle_);
  }
}

void TextLineWriter::create(const Line& name) {
  if (FileName::selectsConsole(name)) {
    target_ = Target::kConsole;
    return;
  }
  if (FileName::isBad(name)) throw RunError(error::kBadFileName, ErrorPlace::kWriterCreateName);
  const std::string path = PathLookup(files_).resolve(name);
  OpenResult opened = files_.openForWriting(path);
  if (opened.error == error::kFileNotFound) {
    opened = files_.createFile(path);
    raiseIfFailed(opened.error, ErrorPlace::kWriterCreateNew);
  }
  raiseIfFailed(opened.error, ErrorPlace::kWriterOpenExisting);
  handle_ = opened.handle;
  target_ = Target::kFile;
  raiseIfFailed(files_.rewindAndCut(handle_), ErrorPlace::kWriterCut);
}

void TextLineWriter::replace(const Line& name, Interrupts& interrupts) {
  if (FileName::isBad(name)) throw RunError(error::kBadFileName, ErrorPlace::kWriterReplaceName);
  auto replacement = std::make_unique<FileReplacement>(files_, interrupts);
  replacement->begin(PathLookup(files_).resolve(name));
  replacement_ = std::move(replacement);
  target_ = Target::kReplacement;
}

void TextLineWriter::writeBytes(std::string_view bytes) {
  // One request per text, not per byte as on DOS: a system call for each
  // of the banner's 2,187 bytes made a run slower than the work it does.
  if (target_ == Target::kConsole) {
    console_.write(bytes);
    return;
  }
  if (target_ == Target::kReplacement) {
    replacement_->add(bytes);
    return;
  }
  const IoResult written = files_.write(handle_, bytes);
  raiseIfFailed(written.error, ErrorPlace::kWriterWrite);
  if (written.count < bytes.size()) throw RunError(error::kDiskFull, ErrorPlace::kWriterShortWrite);
}

void TextLineWriter::writeText(const Line& text) {
  if (target_ == Target::kNone) throw RunError(error::kNotOpen, ErrorPlace::kWriterNotOpen);
  if (!text.empty()) writeBytes(text);
}

void TextLineWriter::writeLine(const Line& text) {
  writeText(text);
  writeBytes(format_ == TextFormat::kUnix ? "\n" : "\r\n");
}

void TextLineWriter::close() {
  const Target target = target_;
  target_ = Target::kNone;
  if (target == Target::kFile) {
    const int cut = files_.cutAtPosition(handle_);
    const int closed = files_.close(handle_);
    handle_ = -1;
    raiseIfFailed(cut, ErrorPlace::kWriterCloseCut);
    raiseIfFailed(closed, ErrorPlace::kWriterClose);
  } else if (target == Target::kReplacement) {
    auto replacement = std::move(replacement_);
    replacement->commit();
  }
}

}  // namespace droptune
