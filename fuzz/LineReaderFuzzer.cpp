// The line reader over arbitrary bytes read in blocks of arbitrary size. The
// lines it returns, joined with the line ends they had, give back the file
// up to its first Ctrl-Z; only a line longer than the limit stops it early.
// CR LF, CR and LF each end a line. The file is Unix when it holds an LF and
// no CR up to that point.
// Input: one byte that caps every read (0 for no cap), then the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "fuzz/FuzzCheck.h"
#include "support/MemoryFileSystem.h"
#include "textfile/TextLineReader.h"

namespace droptune::fuzz {
namespace {

// Steps over the line end that follows a line at `at`: an LF, or a CR and
// an LF if one comes next. The reader always takes the LF after a CR, even
// in the next block.
std::size_t pastLineEnd(const std::string& text, std::size_t at) {
  if (at == text.size()) return at;
  require(text[at] == '\r' || text[at] == '\n', "a line ends at a CR, an LF or the end");
  if (text[at] == '\n') return at + 1;
  ++at;
  if (at < text.size() && text[at] == '\n') ++at;
  return at;
}

// The next line by each of the reader's ways in turn: as a new string, into
// one kept from line to line, and as a view.
Line nextLine(TextLineReader& reader, int way, Line& kept) {
  if (way == 0) return reader.readLine();
  if (way == 1) {
    reader.readLine(kept);
    return kept;
  }
  return Line(reader.readLineView(kept));
}

// Reads every line; returns how much of `text` they account for.
std::size_t readAll(TextLineReader& reader, const std::string& text) {
  const bool unix = text.find('\r') == std::string::npos && text.find('\n') != std::string::npos;
  std::size_t at = 0;
  Line kept = "left over";
  for (int way = 0; !reader.atEnd(); way = (way + 1) % 3) {
    const Line line = nextLine(reader, way, kept);
    require(reader.format() == (unix ? TextFormat::kUnix : TextFormat::kDos), "the format");
    require(line.size() <= kMaxLineLength, "a line within the limit");
    require(line.find_first_of("\r\n") == Line::npos, "no line end inside a line");
    require(text.compare(at, line.size(), line) == 0, "the line is the next part of the file");
    at = pastLineEnd(text, at + line.size());
  }
  return at;
}

void readFile(const std::string& file, std::size_t cap) {
  testing::MemoryFileSystem files;
  files.addFile("F", file);
  if (cap > 0) files.capReads(cap);
  const std::string text = file.substr(0, file.find('\x1A'));
  TextLineReader reader(files);
  reader.open("F");
  std::size_t at = 0;
  try {
    at = readAll(reader, text);
    require(at == text.size(), "the lines cover the file up to its first Ctrl-Z");
  } catch (const RunError& failure) {
    require(failure.number() == error::kLineTooLong, "only a long line stops the reading");
    return;
  }
  try {
    reader.readLine();
    require(false, "reading past the end raises");
  } catch (const RunError& failure) {
    require(failure.number() == error::kInputPastEnd, "reading past the end raises 62");
  }
  reader.close();
  require(files.openCount() == 0, "closed");
}

}  // namespace
}  // namespace droptune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  droptune::fuzz::readFile(file, data[0]);
  return 0;
}
