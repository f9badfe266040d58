/*
 * Writes the copies of a run and removes those of old runs. begin() or resume() has to set the
 * stem before save(), which builds its path from it. The file names are the only record of past
 * runs: begin() and prune() read time, count and node back out of them with keyOf(), so a change
 * to the form of the name has to be made in both places. Failures in save() and prune() are
 * collected as warnings instead of being raised.
 */
#include "door/SavedRuns.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/ErrorNumber.h"
#include "base/RunError.h"
#include "conversion/FailureCause.h"
#include "platform/FileSystem.h"

namespace droptune {
namespace {

constexpr std::string_view kExtensions[] = {"bbs", "door", "back"};
constexpr int kPasswordLine = 14;
// Runs of one node in one second are told apart by a count this far.
constexpr int kMostPerSecond = 99;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "20261222T063000+0000" from "2026-12-22T06:30:00+0000".
std::string compactTime(std::string_view time) {
  // keyOf() expects the T at index 8, which holds only once the dashes of the date are gone.
  std::string compact;
  for (const char c : time) {
    if (c != '-' && c != ':') compact += c;
  }
  return compact;
}

std::string plainNode(std::string_view node) {
  std::string plain;
  for (const char c : node) {
    if (isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) plain += c;
  }
  // A node without letters or digits gives "", and the stem then ends in "-node", which keyOf()
  // still accepts.
  return plain.substr(0, 16);
}

// The run a file belongs to, when it is one of these copies: its stem,
// and the order of runs (time, then the count).
struct RunKey {
  std::string time;
  int count = 0;
  std::string stem;

  bool operator<(const RunKey& other) const {
    return time != other.time ? time < other.time : count < other.count;
  }
};

// TIME-COUNT-nodeNODE.EXTENSION
bool keyOf(const std::string& name, RunKey& key) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (std::find(std::begin(kExtensions), std::end(kExtensions), extension) ==
      std::end(kExtensions)) {
    return false;
  }
  key.stem = name.substr(0, dot);
  const std::size_t node = key.stem.find("-node");
  if (node == std::string::npos || node == 0) return false;
  // Searches back from "-node" for the dash before the count: in "20261222T063000+0000-01-node3"
  // the time is all that stands before "-01".
  const std::size_t count = key.stem.rfind('-', node - 1);
  if (count == std::string::npos || count + 1 == node) return false;
  key.time = key.stem.substr(0, count);
  // Date, T and time of day take 15 characters, so a shorter one is not a run's name; the length
  // test also has to come before the look at index 8.
  if (key.time.size() < 15 || !isDigit(key.time[0]) || key.time[8] != 'T') return false;
  key.count = 0;
  for (std::size_t i = count + 1; i < node; ++i) {
    // Tested before the next digit is added, so the number cannot pass 999 and never overflows.
    if (!isDigit(key.stem[i]) || key.count > kMostPerSecond) return false;
    key.count = key.count * 10 + (key.stem[i] - '0');
  }
  return true;
}

}  // namespace

SavedRuns::SavedRuns(FileSystem& files, Settings settings)
    : files_(files), settings_(std::move(settings)) {}

void SavedRuns::begin(std::string_view time, std::string_view node) {
  // Runs in one second, of any node, are counted, so the names keep the
  // order they ran in.
  const std::string stamp = compactTime(time);
  int count = 1;
  std::vector<DirectoryEntry> entries;
  files_.listDirectory(settings_.directory, entries);
  for (const DirectoryEntry& entry : entries) {
    RunKey key;
    // With counts 1 and 2 already there for this second, the run gets 3, also when those were
    // other nodes.
    if (keyOf(entry.name, key) && key.time == stamp) count = std::max(count, key.count + 1);
  }
  const std::string tail = "-node" + plainNode(node);
  for (;; ++count) {
    const std::string number = (count < 10 ? "0" : "") + std::to_string(count);
    stem_ = settings_.directory + stamp + "-" + number + tail;
    // An error from status() is taken to mean that the name is free. At 99 the loop ends whether
    // it is free or not, so it cannot go on for ever.
    if (count >= kMostPerSecond || files_.status(stem_ + ".bbs").error != 0) return;
  }
}

void SavedRuns::save(std::string_view extension, std::string_view bytes) {
  const std::string path = stem_ + "." + std::string(extension);
  const std::string copy = settings_.mask ? withoutPassword(bytes) : std::string(bytes);
  // Only a copy written and closed without error reaches `saved_`; a failed one leaves just its
  // warning.
  if (const int error = write(path, copy); error != 0) {
    warn("cannot save " + path, error);
    return;
  }
  saved_.push_back(path);
}

int SavedRuns::write(const std::string& path, std::string_view bytes) {
  const OpenResult opened = files_.createExclusive(path);
  if (opened.error != 0) return opened.error;
  int error = 0;
  while (!bytes.empty() && error == 0) {
    // A write may take only part of the bytes, so the loop goes on with the rest. A count of 0
    // without an error would repeat for ever and is treated as a full disk.
    const IoResult written = files_.write(opened.handle, bytes);
    error = written.error != 0 ? written.error : written.count == 0 ? error::kDiskFull : 0;
    bytes.remove_prefix(std::min(written.count, bytes.size()));
  }
  // The file is closed after a failed write too, but the first error is the one reported.
  if (const int closed = files_.close(opened.handle); error == 0) error = closed;
  // Half a copy would mislead whoever reads it.
  if (error != 0) files_.remove(path);
  return error;
}

void SavedRuns::prune() {
  std::vector<DirectoryEntry> entries;
  if (const int error = files_.listDirectory(settings_.directory, entries); error != 0) {
    warn("cannot list " + settings_.directory, error);
    return;
  }
  std::vector<RunKey> runs;
  for (const DirectoryEntry& entry : entries) {
    RunKey key;
    if (entry.kind == EntryKind::kFile && keyOf(entry.name, key)) runs.push_back(key);
  }
  std::sort(runs.begin(), runs.end());
  std::vector<std::string> stems;
  for (const RunKey& run : runs) {
    // A run has up to three files, so its stem turns up repeatedly; neighbours with the same stem
    // are taken as one run.
    if (stems.empty() || stems.back() != run.stem) stems.push_back(run.stem);
  }
  // Has to come before the subtraction below, which would wrap around with fewer runs than `keep`.
  // With 23 runs and a `keep` of 20, the 3 oldest stems remain in the list.
  if (static_cast<int>(stems.size()) <= settings_.keep) return;
  stems.resize(stems.size() - static_cast<std::size_t>(settings_.keep));
  for (const DirectoryEntry& entry : entries) {
    RunKey key;
    // Directories and names of any other form are passed over, so other files in the directory
    // stay.
    if (entry.kind != EntryKind::kFile || !keyOf(entry.name, key)) continue;
    if (std::find(stems.begin(), stems.end(), key.stem) == stems.end()) continue;
    const std::string path = settings_.directory + entry.name;
    if (const int error = files_.remove(path); error != 0) warn("cannot remove " + path, error);
  }
}

void SavedRuns::warn(const std::string& what, int error) {
  warnings_.push_back("--save: " + what + ": " +
                      failureCause(RunError(error, ErrorPlace::kReplaceWrite)));
}

int SavedRuns::readBytes(FileSystem& files, const std::string& path, std::string& bytes,
                         std::size_t limit) {
  const OpenResult opened = files.openForReading(path);
  if (opened.error != 0) return opened.error;
  bytes.clear();
  int error = 0;
  char buffer[16384];
  // Each read starts where the last one ended, and only a count of 0 means the end of the file. A
  // file longer than `limit` gives its first `limit` bytes and still returns 0; after a read error
  // `bytes` holds what came before it.
  while (bytes.size() < limit) {
    const IoResult read = files.readAt(opened.handle, bytes.size(), buffer, sizeof buffer);
    if (read.error != 0) error = read.error;
    if (read.error != 0 || read.count == 0) break;
    bytes.append(buffer, std::min(read.count, limit - bytes.size()));
  }
  files.close(opened.handle);
  return error;
}

// Every CR, LF or CR LF ends a line here: blanking more than a reader
// would call line 14 is safe, blanking less is not.
std::string SavedRuns::withoutPassword(std::string_view bytes) {
  std::size_t at = 0;
  for (int line = 1; line < kPasswordLine; ++line) {
    const std::size_t end = bytes.find_first_of("\r\n\x1A", at);
    if (end == std::string_view::npos || bytes[end] == '\x1A') return std::string(bytes);
    at = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  std::size_t end = bytes.find_first_of("\r\n\x1A", at);
  if (end == std::string_view::npos) end = bytes.size();
  // The cut stops before the line end, so the lines after 14 keep their numbers.
  return std::string(bytes.substr(0, at)) + std::string(bytes.substr(end));
}

}  // namespace droptune
