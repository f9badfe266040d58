#pragma once
// Writes text to the console device (standard output) or in place of a file.
// On the console: no buffer, one write request per non-empty text and one per
// line end. A file being replaced gets its whole new content in one request
// at close (a large one beside the original in 64 KiB steps, unseen until
// close).
#include <memory>
#include <span>
#include <string_view>

#include "base/Line.h"
#include "platform/ByteSink.h"
#include "platform/FileSystem.h"
#include "platform/Interrupts.h"
#include "textfile/HeldFile.h"
#include "textfile/TextFormat.h"

namespace droptune {

class FileReplacement;

class TextLineWriter {
 public:
  // A writer on the console device.
  explicit TextLineWriter(ByteSink& console);
  // A writer whose text replaces the file `name`: the file keeps its old
  // content until close, which writes the new content in one request and
  // puts it in the original's place. Raises 64 for an empty name or one
  // holding "*" or "?", 75 at once when the file cannot be written.
  TextLineWriter(FileSystem& files, Interrupts& interrupts, const Line& name);
  // A writer whose text replaces the file `held` holds (found, locked and
  // read by the run), as above.
  TextLineWriter(FileSystem& files, Interrupts& interrupts, const HeldFile& held);
  // Raises what that constructor raises before it changes anything, and
  // changes nothing: for a run that stops before the write.
  static void checkWritable(FileSystem& files, Interrupts& interrupts, const HeldFile& held);
  ~TextLineWriter();
  TextLineWriter(const TextLineWriter&) = delete;
  TextLineWriter& operator=(const TextLineWriter&) = delete;

  // Bytes as given, no line end. Raises 52 once closed.
  void writeText(const Line& text);
  // writeText, then the line end: CR LF, or LF after setFormat(kUnix).
  void writeLine(const Line& text);
  // writeLine of each, in order; a file being replaced takes them in one
  // step.
  void writeLines(std::span<const Line> lines);
  // The line end of the lines written from now on.
  void setFormat(TextFormat format) { format_ = format; }
  // A replacement takes the place of the original here; the console is left
  // open. Later writes raise 52. Does nothing when closed.
  void close();

 private:
  void writeBytes(std::string_view bytes);
  std::string_view lineEnd() const;

  ByteSink* console_ = nullptr;
  TextFormat format_ = TextFormat::kDos;
  std::unique_ptr<FileReplacement> replacement_;
};

}  // namespace droptune
