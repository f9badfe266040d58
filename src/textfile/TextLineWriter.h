#pragma once
// Writes text to a disk file or to the console device (standard output).
// On the console and on a file opened by create: no buffer, one write
// request per non-empty text and one per line end. A file being replaced
// gets its whole new content in one request at close.
#include <memory>

#include "base/Line.h"
#include "platform/ByteSink.h"
#include "platform/FileSystem.h"
#include "platform/Interrupts.h"
#include "textfile/TextFormat.h"

namespace droptune {

class FileReplacement;

class TextLineWriter {
 public:
  TextLineWriter(FileSystem& files, ByteSink& console);
  ~TextLineWriter();
  TextLineWriter(const TextLineWriter&) = delete;
  TextLineWriter& operator=(const TextLineWriter&) = delete;

  // A name whose first five bytes, in capitals, are "CONS:" selects the
  // console device and opens nothing. Any other name opens the existing file
  // for writing and cuts it to length 0, or creates it. Raises 64 for an
  // empty name or one holding "*" or "?", or the file system's refusal.
  void create(const Line& name);
  // Like create for a disk file, but the file keeps its old content until
  // close, which writes the new content in one request and puts it in the
  // original's place. Raises 75 at once when the file cannot be written.
  void replace(const Line& name, Interrupts& interrupts);
  // Bytes as given, no line end. Raises 61 when the disk takes fewer bytes.
  void writeText(const Line& text);
  // writeText, then the line end: CR LF, or LF after setFormat(kUnix).
  void writeLine(const Line& text);
  // The line end of the lines written from now on.
  void setFormat(TextFormat format) { format_ = format; }
  // Cuts a disk file at its position and closes it; a replacement takes the
  // place of the original here. The console is left open. Does nothing when
  // not open.
  void close();

 private:
  enum class Target { kNone, kConsole, kFile, kReplacement };

  void writeBytes(std::string_view bytes);

  FileSystem& files_;
  ByteSink& console_;
  Target target_ = Target::kNone;
  FileHandle handle_ = -1;
  TextFormat format_ = TextFormat::kDos;
  std::unique_ptr<FileReplacement> replacement_;
};

}  // namespace droptune
