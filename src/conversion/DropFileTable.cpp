#include "conversion/DropFileTable.h"

#include "base/Cp437.h"
#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "console/Progress.h"
#include "textfile/TextLineReader.h"
#include "textfile/TextLineWriter.h"

namespace droptune {
namespace {

constexpr int kLinesKept = 22;
constexpr int kCountLine = 24;
constexpr int kAnchorLine = 25;

void checkIndex(int index, ErrorPlace place) {
  if (index < 0 || index > DropFileTable::kLastLine) throw RunError(error::kBadIndex, place);
}

}  // namespace

void DropFileTable::load(TextLineReader& reader, Progress& progress) {
  for (int k = 1; k <= kLinesKept; ++k) {
    if (!reader.atEnd()) slots_[k] = reader.readLine();
    progress.mark(Progress::kBlock);
    progress.pause();
  }
  Line candidate;
  bool found = false;
  while (!found && !reader.atEnd()) {
    candidate = reader.readLine();
    found = candidate.find('/') != Line::npos;
  }
  // Going on without an anchor would write a drop file whose lines 23 to 52
  // are gone; the file is left alone instead.
  if (!found) throw RunError(error::kInputPastEnd, ErrorPlace::kTableNoAnchor);
  slots_[kCountLine] = "0";
  slots_[kAnchorLine] = candidate;
  for (int k = kAnchorLine + 1; k <= kLastLine; ++k) {
    if (!reader.atEnd()) slots_[k] = toUpperCp437(reader.readLine());
  }
}

void DropFileTable::save(TextLineWriter& writer, Progress& progress) const {
  for (int k = 1; k <= kLastLine; ++k) {
    writer.writeLine(slots_[k]);
    if (progress.column() < Progress::kColumnLimit) progress.mark(Progress::kBlock);
    progress.pause();
  }
}

Line DropFileTable::line(int index) const {
  checkIndex(index, ErrorPlace::kTableLine);
  return slots_[index];
}

void DropFileTable::setLine(int index, const Line& text) {
  checkIndex(index, ErrorPlace::kTableSetLine);
  slots_[index] = text;
}

}  // namespace droptune
