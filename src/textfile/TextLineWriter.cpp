#include "textfile/TextLineWriter.h"

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "textfile/FileName.h"
#include "textfile/FileReplacement.h"
#include "textfile/PathLookup.h"

namespace droptune {

TextLineWriter::TextLineWriter(ByteSink& console) : console_(&console) {}

TextLineWriter::TextLineWriter(FileSystem& files, Interrupts& interrupts, const Line& name) {
  if (FileName::isBad(name)) throw RunError(error::kBadFileName, ErrorPlace::kWriterReplaceName);
  auto replacement = std::make_unique<FileReplacement>(files, interrupts);
  replacement->begin(PathLookup(files).resolve(name));
  replacement_ = std::move(replacement);
}

TextLineWriter::TextLineWriter(FileSystem& files, Interrupts& interrupts, const HeldFile& held) {
  auto replacement = std::make_unique<FileReplacement>(files, interrupts);
  replacement->begin(held);
  replacement_ = std::move(replacement);
}

void TextLineWriter::checkWritable(FileSystem& files, Interrupts& interrupts,
                                   const HeldFile& held) {
  FileReplacement(files, interrupts).checkWritable(held);
}

// An uncommitted replacement leaves the original as it was.
TextLineWriter::~TextLineWriter() = default;

void TextLineWriter::writeBytes(std::string_view bytes) {
  // One request per text, not per byte as on DOS: a system call for each
  // of the banner's 2,187 bytes made a run slower than the work it does.
  if (console_ != nullptr) {
    console_->write(bytes);
  } else {
    replacement_->add(bytes);
  }
}

void TextLineWriter::writeText(const Line& text) {
  if (console_ == nullptr && replacement_ == nullptr) {
    throw RunError(error::kNotOpen, ErrorPlace::kWriterNotOpen);
  }
  if (!text.empty()) writeBytes(text);
}

void TextLineWriter::writeLine(const Line& text) { writeLines(std::span(&text, 1)); }

void TextLineWriter::writeLines(std::span<const Line> lines) {
  if (replacement_ != nullptr) {
    replacement_->addLines(lines, lineEnd());
    return;
  }
  for (const Line& text : lines) {
    writeText(text);
    writeBytes(lineEnd());
  }
}

// Views of known length: a choice between two literals is measured at run
// time otherwise.
std::string_view TextLineWriter::lineEnd() const {
  using std::string_view_literals::operator""sv;
  return format_ == TextFormat::kUnix ? "\n"sv : "\r\n"sv;
}

void TextLineWriter::close() {
  console_ = nullptr;
  if (replacement_ != nullptr) {
    auto replacement = std::move(replacement_);
    replacement->commit();
  }
}

}  // namespace droptune
