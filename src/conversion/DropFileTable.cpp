#include "conversion/DropFileTable.h"

#include <span>
#include <utility>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "base/TextCase.h"
#include "console/Progress.h"
#include "textfile/TextLineReader.h"
#include "textfile/TextLineWriter.h"

namespace droptune {
namespace {

constexpr int kLinesKept = 22;
constexpr int kEmptyLine = 23;
constexpr int kCountLine = 24;

void checkIndex(int index, ErrorPlace place) {
  if (index < 0 || index > DropFileTable::kLastLine) throw RunError(error::kBadIndex, place);
}

}  // namespace

DropFileTable::LoadReport DropFileTable::load(TextLineReader& reader, Progress& progress) {
  for (int k = 1; k <= kLinesKept; ++k) {
    if (!reader.atEnd()) reader.readLine(slots_[k]);
    progress.mark(Progress::kBlock);
    progress.pause();
  }
  // Lines 23 to 27 only: a "/" further on is a later field, not the date.
  std::array<Line, kLastAnchorLine - kFirstAnchorLine + 1> window;
  int windowLines = 0;
  LoadReport report;
  report.anchorLine = 0;
  while (windowLines < static_cast<int>(window.size()) && !reader.atEnd()) {
    Line& line = window[windowLines++];
    reader.readLine(line);
    if (line.find('/') != Line::npos) {
      report.anchorLine = kFirstAnchorLine + windowLines - 1;
      break;
    }
  }
  if (report.anchorLine == 0) {
    // Going on without line 25 would write a drop file whose lines 23 to 52
    // are gone; the file is left alone instead.
    if (kFirstAnchorLine + windowLines - 1 < kAnchorSlot) {
      throw RunError(error::kInputPastEnd, ErrorPlace::kTableNoAnchor);
    }
    report.anchorLine = kAnchorSlot;
    report.layoutKept = true;
  }
  // A kept slot 23 or 24 holds the file's own line, wherever the anchor was.
  for (const int k : {kEmptyLine, kCountLine}) {
    const int w = k - kFirstAnchorLine;
    slots_[k] = !keeps(k) ? Line(k == kCountLine ? "0" : "") : w < windowLines ? window[w] : Line();
  }
  int k = kAnchorSlot;
  for (int w = report.anchorLine - kFirstAnchorLine; w < windowLines; ++w, ++k) {
    slots_[k] = std::move(window[w]);
    if (k != kAnchorSlot && !keeps(k)) upperCaseText(slots_[k]);
  }
  for (; k <= kLastLine; ++k) {
    if (reader.atEnd()) continue;
    reader.readLine(slots_[k]);
    if (!keeps(k)) upperCaseText(slots_[k]);
  }
  report.format = reader.format();
  return report;
}

void DropFileTable::save(TextLineWriter& writer, Progress& progress) const {
  // Nothing of it shows before the writer's close: the marks need not wait
  // for each line.
  writer.writeLines(std::span(slots_).subspan(1));
  for (int k = 1; k <= kLastLine; ++k) {
    if (progress.column() < Progress::kColumnLimit) progress.mark(Progress::kBlock);
    progress.pause();
  }
}

const Line& DropFileTable::line(int index) const {
  checkIndex(index, ErrorPlace::kTableLine);
  return slots_[index];
}

void DropFileTable::setLine(int index, const Line& text) {
  checkIndex(index, ErrorPlace::kTableSetLine);
  const auto slot = static_cast<std::size_t>(index);
  if (!remembering_ || changed_[slot]) {
    slots_[index] = text;
    return;
  }
  if (before_.empty()) before_.reserve(kSlots);
  before_.emplace_back(index, std::move(slots_[index]));
  try {
    slots_[index] = text;
  } catch (...) {  // out of memory: the slot as it was
    slots_[index] = std::move(before_.back().second);
    before_.pop_back();
    throw;
  }
  changed_[slot] = true;
}

void DropFileTable::remember() {
  forget();
  remembering_ = true;
}

void DropFileTable::rollBack() noexcept {
  for (auto& [index, text] : before_) slots_[index].swap(text);
  before_.clear();
  changed_.reset();
}

void DropFileTable::forget() noexcept {
  remembering_ = false;
  before_.clear();
  changed_.reset();
}

}  // namespace droptune
