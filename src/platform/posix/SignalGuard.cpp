#include "platform/posix/SignalGuard.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

namespace droptune::posix {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kPathCapacity = 4096;
constexpr std::size_t kRestoreCapacity = 64;

// Two buffers, so a path is never read by the handler while it is rewritten.
char temporaryPaths[2][kPathCapacity];
std::atomic<int> activePath{-1};
std::atomic<int> terminalDescriptor{-1};
char terminalRestore[kRestoreCapacity];
std::size_t terminalRestoreLength = 0;
struct sigaction previous[std::size(kSignals)];
// Signals that would end the run in the middle of a write: ignored, the
// write fails instead and the run reports or carries on.
constexpr int kIgnored[] = {SIGXFSZ, SIGPIPE};
struct sigaction previousIgnored[std::size(kIgnored)];

void onSignal(int signalNumber) {
  const int path = activePath.load();
  if (path >= 0) unlink(temporaryPaths[path]);
  const int tty = terminalDescriptor.load();
  if (tty >= 0) {
    [[maybe_unused]] ssize_t ignored = ::write(tty, terminalRestore, terminalRestoreLength);
  }
  _exit(128 + signalNumber);
}

void changeMask(int how) {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kSignals) sigaddset(&set, signalNumber);
  sigprocmask(how, &set, nullptr);
}

}  // namespace

SignalGuard::SignalGuard() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigfillset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &previous[i]);
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (previous[i].sa_handler == SIG_IGN) sigaction(kSignals[i], &previous[i], nullptr);
  }
  // A write past a file-size limit or into a closed pipe fails and is reported.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (std::size_t i = 0; i < std::size(kIgnored); ++i) {
    sigaction(kIgnored[i], &ignore, &previousIgnored[i]);
  }
}

SignalGuard::~SignalGuard() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous[i], nullptr);
  for (std::size_t i = 0; i < std::size(kIgnored); ++i) {
    sigaction(kIgnored[i], &previousIgnored[i], nullptr);
  }
  activePath.store(-1);
  terminalDescriptor.store(-1);
}

// The bytes change only while no terminal is watched, so the handler never
// reads them half-copied.
void SignalGuard::watchTerminal(TerminalHandle terminal, std::string_view restore) {
  terminalDescriptor.store(-1);
  if (terminal == kNoTerminal) return;
  terminalRestoreLength = std::min(restore.size(), kRestoreCapacity);
  std::memcpy(terminalRestore, restore.data(), terminalRestoreLength);
  terminalDescriptor.store(static_cast<int>(terminal));
}

void SignalGuard::watchTemporary(const std::string& path) {
  if (path.empty() || path.size() >= kPathCapacity) {
    activePath.store(-1);
    return;
  }
  const int next = activePath.load() == 0 ? 1 : 0;
  std::memcpy(temporaryPaths[next], path.c_str(), path.size() + 1);
  activePath.store(next);
}

void SignalGuard::hold() { changeMask(SIG_BLOCK); }

void SignalGuard::allow() { changeMask(SIG_UNBLOCK); }

}  // namespace droptune::posix
