#include "platform/posix/TerminalDisplay.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/BoundedWrite.h"
#include "platform/posix/Locale.h"
#include "platform/posix/Retrying.h"

namespace droptune::posix {
namespace {

constexpr char kControllingTerminal[] = "/dev/tty";
// Frames counted, not timed, so that the same run sends the same bytes
// however fast it goes.
constexpr int kBatchesPerFrame = TerminalRenderer::kBatchesPerFrame;
// No real terminal is larger; a bigger claim would only cost gigabytes.
constexpr int kLargestSide = 1000;

int openDevice(const std::string& device) {
  return retrying([&] { return ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC); });
}

// A second, non-blocking way to the same terminal for the way out, where a
// stopped terminal must not hold the program; -1 without /proc. Appending,
// as it has an offset of its own where the device is a file.
int openWayOut(int descriptor) {
  if (descriptor < 0) return -1;
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  return retrying([&] {
    return ::open(self.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  });
}

DisplayStart startOf(int descriptor) {
  DisplayStart start;
  winsize size{};
  const bool known =
      descriptor >= 0 && retrying([&] { return ::ioctl(descriptor, TIOCGWINSZ, &size); }) == 0;
  if (known && size.ws_row > 0 && size.ws_col > 0 && size.ws_row <= kLargestSide &&
      size.ws_col <= kLargestSide) {
    start.rows = size.ws_row;
    start.columns = size.ws_col;
  }
  return start;
}

}  // namespace

TerminalDisplay::TerminalDisplay(Interrupts& interrupts)
    : TerminalDisplay(openDevice(kControllingTerminal), interrupts) {}

// The locale is looked up only when there is a terminal to show glyphs on:
// it reads several files at every start.
TerminalDisplay::TerminalDisplay(int descriptor, Interrupts& interrupts)
    : TerminalDisplay(descriptor, descriptor >= 0 && localeIsUtf8(), interrupts) {}

TerminalDisplay::TerminalDisplay(const std::string& device, bool utf8, Interrupts& interrupts)
    : TerminalDisplay(openDevice(device), utf8, interrupts) {}

TerminalDisplay::TerminalDisplay(int descriptor, bool utf8, Interrupts& interrupts)
    : interrupts_(interrupts),
      descriptor_(descriptor),
      wayOut_(openWayOut(descriptor)),
      start_(startOf(descriptor_)),
      renderer_(utf8, start_.rows, start_.columns),
      // Without a terminal there is nothing to picture.
      shown_(attached() ? start_.rows : 0, start_.columns),
      wanted_(attached() ? start_.rows : 0, start_.columns) {}

TerminalDisplay::~TerminalDisplay() {
  if (cursorHidden_) {
    takeFrame();
    held_ += renderer_.showCursor();
    flushOnTheWayOut();
    interrupts_.watchTerminal(kNoTerminal, {});
  }
  flushOnTheWayOut();
  if (wayOut_ >= 0) ::close(wayOut_);
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool TerminalDisplay::attached() const { return descriptor_ >= 0; }

DisplayStart TerminalDisplay::takeOver() {
  if (attached() && !cursorHidden_) {
    // Watched before hiding, so an interrupt can never leave it hidden.
    interrupts_.watchTerminal(wayOut_ >= 0 ? wayOut_ : descriptor_, renderer_.showCursor());
    cursorHidden_ = true;
    held_ += renderer_.takeOver();
  }
  return start_;
}

void TerminalDisplay::apply(const std::vector<DisplayChange>& changes) {
  if (!attached()) return;  // nothing would see the bytes
  for (const DisplayChange& change : changes) wanted_.apply(change);
  counted();
}

void TerminalDisplay::putCell(int row, int column, std::uint8_t character, std::uint8_t attribute,
                              int cursorRow, int cursorColumn) {
  if (!attached()) return;
  wanted_.putCell(row, column, character, attribute, cursorRow, cursorColumn);
  counted();
}

// One batch more in the picture; the frame goes when enough have come.
void TerminalDisplay::counted() {
  changed_ = true;
  if (++batches_ < kBatchesPerFrame) return;
  takeFrame();
  send(held_);
  held_.clear();
}

// Other output may draw on the terminal next (the banner on standard
// output): the cells it leaves are its own until the screen draws there.
void TerminalDisplay::flush() {
  if (!attached()) return;
  takeFrame();
  if (!held_.empty()) send(held_);
  held_.clear();
  shown_.forget();
  wanted_.forget();
}

void TerminalDisplay::takeFrame() {
  if (!changed_) return;
  held_ += renderer_.frame(shown_, wanted_);
  changed_ = false;
  batches_ = 0;
}

void TerminalDisplay::release(int row, int column) {
  if (!cursorHidden_) return;
  takeFrame();
  held_ += renderer_.release(row, column);
  flushOnTheWayOut();
  cursorHidden_ = false;
  interrupts_.watchTerminal(kNoTerminal, {});
}

// The last bytes of a run: a terminal stopped with Ctrl-S goes without them
// rather than hold the program.
void TerminalDisplay::flushOnTheWayOut() {
  if (descriptor_ >= 0 && !held_.empty()) {
    writeWithin(wayOut_ >= 0 ? wayOut_ : descriptor_, held_.data(), held_.size(),
                kWayOutMilliseconds);
  }
  held_.clear();
}

// One write per frame; a terminal takes it whole unless a signal cuts in.
// A terminal that fails (hung up) gets nothing more of this frame.
void TerminalDisplay::send(const std::string& bytes) const {
  if (descriptor_ < 0) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace droptune::posix
