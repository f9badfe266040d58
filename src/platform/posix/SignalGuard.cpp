#include "platform/posix/SignalGuard.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#include "platform/posix/BoundedWrite.h"

namespace droptune::posix {
namespace {

// Every signal whose default ends the process, but the two that cannot be
// caught (SIGKILL, SIGSTOP) and the two ignored below: any of them could end
// an in-place rewrite half done. The real-time signals follow.
// clang-format off
constexpr int kNamedSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
// clang-format on
constexpr int kMostSignals = static_cast<int>(std::size(kNamedSignals)) + 64;
constexpr std::size_t kPathCapacity = 4096;
constexpr std::size_t kRestoreCapacity = 64;

// Two buffers, so a path is never read by the handler while it is rewritten.
char temporaryPaths[2][kPathCapacity];
std::atomic<int> activePath{-1};
std::atomic<int> terminalDescriptor{-1};
char terminalRestore[kRestoreCapacity];
std::size_t terminalRestoreLength = 0;
struct sigaction previous[kMostSignals];
// Signals that would end the run in the middle of a write: ignored (or,
// where the process exits with the guard, blocked), the write fails instead
// and the run reports or carries on.
constexpr int kIgnored[] = {SIGXFSZ, SIGPIPE};
struct sigaction previousIgnored[std::size(kIgnored)];

// A fault of the program itself (a crash, its own abort) still ends it as
// the signal does, with its core dump, once the temporary file is gone. The
// kernel also sends signals that are no fault (Ctrl-C, a hangup, a CPU
// limit, a timer), so only the fault signals count when it sends them.
bool isOwnFault(int signalNumber, const siginfo_t* info) {
  if (info == nullptr) return false;
  if (info->si_code <= 0) return info->si_pid == getpid();  // raise, abort
  switch (signalNumber) {
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGTRAP:
    case SIGSYS:
      return true;
    default:
      return false;
  }
}

void onSignal(int signalNumber, siginfo_t* info, void*) {
  const int path = activePath.load();
  if (path >= 0) unlink(temporaryPaths[path]);
  const int tty = terminalDescriptor.load();
  // Mended: on a terminal stopped with Ctrl-S this write blocked with every
  // signal masked, and only SIGKILL ended the process.
  if (tty >= 0) writeWithin(tty, terminalRestore, terminalRestoreLength, kWayOutMilliseconds);
  if (isOwnFault(signalNumber, info)) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(signalNumber, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
  }
  _exit(128 + signalNumber);
}

// Each handled signal with its place in `previous`. Counted out each time
// rather than kept: a run without handlers then touches none of this state.
template <class Visit>
void forEachHandled(Visit visit) {
  int place = 0;
  for (int signalNumber : kNamedSignals) visit(place++, signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX && place < kMostSignals;
       ++signalNumber) {
    visit(place++, signalNumber);
  }
}

sigset_t handledSet() {
  sigset_t set;
  sigemptyset(&set);
  forEachHandled([&](int, int signalNumber) { sigaddset(&set, signalNumber); });
  return set;
}

// Once, and only where blocking cannot do the job: a terminal to put right,
// or a named file that must not outlive a signal outside a hold.
bool handlersInstalled = false;

void installHandlers() {
  if (handlersInstalled) return;
  handlersInstalled = true;
  struct sigaction action {};
  action.sa_sigaction = onSignal;
  action.sa_flags = SA_SIGINFO;
  sigfillset(&action.sa_mask);
  forEachHandled([&](int place, int signalNumber) {
    sigaction(signalNumber, &action, &previous[place]);
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (previous[place].sa_handler == SIG_IGN) sigaction(signalNumber, &previous[place], nullptr);
  });
}

// A handled signal that came during a hold and that the caller neither
// blocked nor ignores ends the run as the handler would; with no handler
// its default would end it by the signal, not with 128 + N.
void actOnPending(const sigset_t& callerMask, const std::string& heldPath) {
  sigset_t pending;
  if (sigpending(&pending) != 0) return;
  forEachHandled([&](int, int signalNumber) {
    if (!sigismember(&pending, signalNumber) || sigismember(&callerMask, signalNumber)) return;
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      if (!heldPath.empty()) unlink(heldPath.c_str());
      onSignal(signalNumber, nullptr, nullptr);
    }
  });
}

}  // namespace

SignalGuard::SignalGuard(Ending ending) : ending_(ending) {
  // A write past a file-size limit or into a closed pipe fails and is
  // reported. Where nothing is handed back, one call blocking the two does
  // that as ignoring them would: the write fails all the same, and the
  // signal waits for an exit that drops it.
  if (ending_ == Ending::kProcessExits) {
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : kIgnored) sigaddset(&set, signalNumber);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    return;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (std::size_t i = 0; i < std::size(kIgnored); ++i) {
    sigaction(kIgnored[i], &ignore, &previousIgnored[i]);
  }
}

SignalGuard::~SignalGuard() {
  activePath.store(-1);
  terminalDescriptor.store(-1);
  if (ending_ == Ending::kProcessExits) return;
  if (handlersInstalled) {
    forEachHandled(
        [](int place, int signalNumber) { sigaction(signalNumber, &previous[place], nullptr); });
    handlersInstalled = false;
  }
  for (std::size_t i = 0; i < std::size(kIgnored); ++i) {
    sigaction(kIgnored[i], &previousIgnored[i], nullptr);
  }
}

// The bytes change only while no terminal is watched, so the handler never
// reads them half-copied.
void SignalGuard::watchTerminal(TerminalHandle terminal, std::string_view restore) {
  terminalDescriptor.store(-1);
  if (terminal == kNoTerminal) return;
  installHandlers();
  if (!heldPath_.empty()) publish(heldPath_);  // the handler acts from now on
  heldPath_.clear();
  terminalRestoreLength = std::min(restore.size(), kRestoreCapacity);
  std::memcpy(terminalRestore, restore.data(), terminalRestoreLength);
  terminalDescriptor.store(static_cast<int>(terminal));
}

void SignalGuard::watchTemporary(const std::string& path) {
  heldPath_.clear();
  if (path.empty() || path.size() >= kPathCapacity) {
    activePath.store(-1);
    return;
  }
  // Kept out of the handler's buffers while nothing but allow can act on
  // it: a run that names its file in a hold touches none of their pages.
  if (holding_ && !handlersInstalled) {
    activePath.store(-1);
    heldPath_ = path;
    return;
  }
  if (!holding_) installHandlers();
  publish(path);
}

void SignalGuard::publish(const std::string& path) {
  const int next = activePath.load() == 0 ? 1 : 0;
  std::memcpy(temporaryPaths[next], path.c_str(), path.size() + 1);
  activePath.store(next);
}

void SignalGuard::hold() {
  const sigset_t set = handledSet();
  sigprocmask(SIG_BLOCK, &set, &callerMask_);
  holding_ = true;
}

// Mended: allow unblocked every handled signal, so one the caller had blocked
// and left pending ended the run, and a door started next inherited the
// changed mask. The mask found by hold comes back exactly.
void SignalGuard::allow() {
  if (!handlersInstalled) {
    actOnPending(callerMask_, heldPath_);
    // A file still watched needs the handler once nothing blocks.
    if (!heldPath_.empty()) publish(heldPath_);
    heldPath_.clear();
    if (activePath.load() >= 0) installHandlers();
  }
  holding_ = false;
  sigprocmask(SIG_SETMASK, &callerMask_, nullptr);
}

}  // namespace droptune::posix
