// A whole run over an arbitrary drop file and rule file, on the in-memory
// file system with the screen model. Either the drop file is rewritten to
// exactly 52 lines, each ending in CR LF (in LF for a Unix drop file), and
// nothing else changes; or the run ends in its one report and its cause (or
// the missing-file message) and the drop file is byte for byte what it was.
// The reports that can follow a complete rewrite are error 5 for the DONE
// marker on a display narrower than its column, and a failed flush of the
// directory after the rename. No file stays open, no
// temporary file stays, the screen never draws outside its grid and gives
// the cursor back.
//
// Input: an 8-byte header, then the drop file, then the rule file.
//   0  bits 0-1: the argument ("", "door.sys", "  DOOR.SYS", "node/door.sys")
//      bit 2: a directory that refuses new files; bit 3: a read-only drop
//      file; bit 4: the drop file behind a link; bit 5: no rule file;
//      bit 6: no terminal; bit 7: one file-system call fails
//   1  read cap (0: none)    2, 3  display rows and columns (0: 25, 80)
//   4  the call that fails   5     the refusal it gives
//   6, 7  length of the drop file, little-endian
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ErrorNumber.h"
#include "console/TextScreen.h"
#include "conversion/RunSequence.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/GridCheckingDisplay.h"
#include "support/FakeTickClock.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingInterrupts.h"
#include "support/RecordingSink.h"

namespace droptune::fuzz {
namespace {

constexpr std::size_t kHeader = 8;
constexpr std::array<int, 8> kRefusals = {
    error::kFileNotFound, error::kPathNotFound, error::kAccessDenied, error::kWriteProtected,
    error::kDiskFull,     error::kMediaError,   error::kTooManyFiles, error::kBadHandle};

struct Setting {
  int argument;
  bool readOnlyDirectory, readOnlyFile, linked, noRules, detached, fault;
  std::size_t readCap;
  int rows, columns;
  int faultCall, faultError;
  std::string drop, rules;
};

Setting settingFrom(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, kHeader> head{};
  for (std::size_t i = 0; i < kHeader && i < size; ++i) head[i] = data[i];
  const std::string body =
      size > kHeader ? std::string(reinterpret_cast<const char*>(data) + kHeader, size - kHeader)
                     : std::string();
  const std::size_t dropLength = std::min<std::size_t>(head[6] | (head[7] << 8), body.size());
  const auto bit = [&](int n) { return ((head[0] >> n) & 1) != 0; };
  return {head[0] & 3,
          bit(2),
          bit(3),
          bit(4),
          bit(5),
          bit(6),
          bit(7),
          head[1],
          head[2] == 0 ? 25 : head[2],
          head[3] == 0 ? 80 : head[3],
          head[4],
          kRefusals[head[5] % kRefusals.size()],
          body.substr(0, dropLength),
          body.substr(dropLength)};
}

const char* const kArguments[] = {"", "door.sys", "  DOOR.SYS", "node/door.sys"};

// Where the drop file really is, after any link.
std::string place(const Setting& s) {
  if (s.argument == 3) return "Node/DOOR.SYS";
  return s.linked ? "real/DOOR.SYS" : "DOOR.SYS";
}

void setUp(const Setting& s, testing::MemoryFileSystem& files) {
  files.addDirectory("Node");
  files.addDirectory("real");
  files.addFile(place(s), s.drop, s.readOnlyFile ? 0444 : 0644);
  if (s.linked && s.argument != 3) files.addLink("DOOR.SYS", "real/DOOR.SYS");
  if (!s.noRules) files.addFile("DOORSYS.CFG", s.rules);
  if (s.readOnlyDirectory) {
    files.setReadOnlyDirectory("");
    files.setReadOnlyDirectory("Node");
    files.setReadOnlyDirectory("real");
  }
  if (s.fault && s.faultCall > 0) files.failCall(s.faultCall, s.faultError);
}

// A drop file with an LF and no CR before its end is written back with LF
// ends; every other one with CR LF.
bool isUnix(const std::string& drop) {
  const std::string text = drop.substr(0, drop.find('\x1A'));
  return text.find('\r') == std::string::npos && text.find('\n') != std::string::npos;
}

void checkRewritten(const std::string& bytes, bool unix) {
  std::size_t lines = 0;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (unix) {
      require(bytes[at] != '\r', "no CR in a Unix file");
      lines += bytes[at] == '\n';
    } else if (bytes[at] == '\r') {
      require(at + 1 < bytes.size() && bytes[at + 1] == '\n', "every CR followed by LF");
      ++lines;
    } else if (bytes[at] == '\n') {
      require(at > 0 && bytes[at - 1] == '\r', "every LF after a CR");
    }
    require(bytes[at] != '\x1A', "no Ctrl-Z written");
  }
  require(lines == 52, "exactly 52 lines");
  require(bytes.ends_with(unix ? "\n" : "\r\n"), "the last line ends in its line end");
}

// A detached run says what happened on standard error: the message as one
// line, or the report and its cause.
void checkSaid(const std::string& said, int status) {
  if (status == error::kFileNotFound && said.starts_with("Can't find DOOR.SYS in ")) {
    require(said.find('\n') == said.size() - 1, "the message is one line");
    return;
  }
  const std::string head = "Error " + std::to_string(status) + " at pgm-ctr: ";
  require(said.starts_with(head), "the report carries the exit status");
  const std::size_t reportEnd = said.find('\n');
  require(reportEnd != std::string::npos, "the report ends its line");
  const std::string location = said.substr(head.size(), reportEnd - head.size());
  require(!location.empty() && location.find_first_not_of("0123456789") == std::string::npos,
          "the report line ends with its location");
  const std::string cause = said.substr(reportEnd + 1);
  require(
      cause.starts_with("droptune: ") && cause.size() > 11 && cause.find('\n') == cause.size() - 1,
      "one cause line follows");
}

// Whether the injected failure hit the directory flush, which comes after
// the new file took the drop file's place.
bool failedAfterRename(const Setting& s, const testing::MemoryFileSystem& files) {
  if (!s.fault || s.faultCall <= 0 || s.faultCall > files.callCount()) return false;
  return files.history()[s.faultCall - 1].op == testing::Op::kFlushDirectory;
}

void runOnce(const Setting& s) {
  testing::MemoryFileSystem files;
  setUp(s, files);
  if (s.readCap > 0) files.capReads(s.readCap);
  const std::vector<std::string> before = files.files();
  testing::RecordingSink console;
  testing::RecordingSink errors;
  GridCheckingDisplay display(s.rows, s.columns, !s.detached);
  testing::FakeTickClock clock;
  TextScreen screen(display, clock);
  testing::RecordingInterrupts interrupts(files);
  const int status =
      RunSequence(files, interrupts, console, errors, screen).run(kArguments[s.argument]);

  require(files.openCount() == 0, "no file left open");
  require(!interrupts.held() && interrupts.temporary().empty(), "interrupts as before the run");
  require(files.maxOpenAtOnce() <= 3, "the drop file, its directory and one file more");
  require(files.files() == before, "no file made or removed");
  require(!display.cursorHidden(), "the cursor given back");
  const std::string now = files.contents(place(s));
  if (status == 0) {
    checkRewritten(now, isUnix(s.drop));
    require(errors.bytes().empty(), "nothing said after a rewrite");
    return;
  }
  if (now != s.drop) {
    // The DONE marker's fixed column 36 comes after the rewrite, and so does
    // the flush of the directory that makes the rename durable.
    require((status == error::kBadArgument && s.columns < 36) || failedAfterRename(s, files),
            "after a failure the drop file is what it was");
    checkRewritten(now, isUnix(s.drop));
  }
  if (s.detached) {
    checkSaid(errors.bytes(), status);
  } else {
    // The report stays on the screen; only its plain-words cause follows it.
    const std::string& said = errors.bytes();
    require(status != 0 || said.empty(), "with a terminal, a run that worked says nothing");
    require(said.empty() || (said.starts_with("droptune: ") && said.size() > 11 &&
                             said.find('\n') == said.size() - 1),
            "with a terminal, at most one cause line on standard error");
  }
}

}  // namespace
}  // namespace droptune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  droptune::fuzz::runOnce(droptune::fuzz::settingFrom(data, size));
  return 0;
}
