#include "support/ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace droptune::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Everything the child needs, built before the fork: after it, the child
// makes plain system calls only.
struct Launch {
  std::vector<std::string> texts;  // the wrapper, the binary, the arguments
  std::vector<std::string> environment;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Ours, with the extra entries in place of any of the same name.
// LeakSanitizer stops the process with ptrace at its end, which a traced
// process cannot allow, so a traced child of a sanitized build goes without.
std::vector<std::string> environmentFor(const ChildOptions& options) {
  const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> result;
  std::string sanitizer;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    bool replaced = false;
    for (const std::string& extra : options.environment) replaced |= nameOf(extra) == nameOf(text);
    if (replaced) continue;
    if (text.starts_with("ASAN_OPTIONS=")) {
      sanitizer = text;
    } else {
      result.push_back(text);
    }
  }
  // LeakSanitizer cannot work under ptrace, ours or a tracer's.
  if (options.traced || !options.wrapper.empty()) {
    sanitizer += sanitizer.empty() ? "ASAN_OPTIONS=detect_leaks=0" : ":detect_leaks=0";
  }
  if (!sanitizer.empty()) result.push_back(sanitizer);
  result.insert(result.end(), options.environment.begin(), options.environment.end());
  return result;
}

// The ignored signals were blocked before the fork, so none of them can
// arrive before it is ignored.
void setSignals(const ChildOptions& options) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE})
    sigaction(number, &action, nullptr);
  action.sa_handler = SIG_IGN;
  for (int number : options.ignoredSignals) sigaction(number, &action, nullptr);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int number : options.pendingSignals) sigaddset(&blocked, number);
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
  for (int number : options.pendingSignals) raise(number);
}

[[noreturn]] void becomeChild(const ChildOptions& options, Launch& launch, int outFd, int errFd,
                              int terminalFd) {
  ::setsid();
  if (terminalFd >= 0) ::ioctl(terminalFd, TIOCSCTTY, 0);
  const int devNull = ::open("/dev/null", O_RDWR);
  ::dup2(devNull, STDIN_FILENO);
  ::dup2(outFd, STDOUT_FILENO);
  if (options.outputReaderGone) {
    int gone[2];
    if (::pipe(gone) == 0) {
      ::close(gone[0]);
      ::dup2(gone[1], STDOUT_FILENO);
    }
  }
  ::dup2(errFd, STDERR_FILENO);
  setSignals(options);
  if (options.fileSizeLimit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                       static_cast<rlim_t>(options.fileSizeLimit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.addressSpaceLimit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                       static_cast<rlim_t>(options.addressSpaceLimit)};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  if (options.user >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(options.user) != 0 ||
                            ::setuid(options.user) != 0)) {
    ::_exit(126);
  }
  // After the change of user, so the directory must be reachable as that user.
  if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
  if (options.traced) ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
  ::execvpe(launch.argv[0], launch.argv.data(), launch.envp.data());
  ::_exit(ChildProcess::kExecRefused);
}

void readAvailable(int fd, std::string& sink) {
  if (fd < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      sink.append(buffer, static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // nothing more now (EAGAIN), or the end
    }
  }
}

// A NUL-terminated string in the stopped child's memory.
std::string stringAt(pid_t pid, std::uint64_t address) {
  std::string text;
  while (text.size() < 4096) {
    errno = 0;
    const long word = ::ptrace(PTRACE_PEEKDATA, pid, reinterpret_cast<void*>(address), nullptr);
    if (errno != 0) break;
    const auto* bytes = reinterpret_cast<const char*>(&word);
    for (std::size_t i = 0; i < sizeof word; ++i) {
      if (bytes[i] == '\0') return text;
      text += bytes[i];
    }
    address += sizeof word;
  }
  return text;
}

// The path an openat is about to open, or nothing when the stop is another.
bool openatEntry(pid_t pid, std::string& path) {
  __ptrace_syscall_info info{};
  if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) return false;
  if (info.op != PTRACE_SYSCALL_INFO_ENTRY || info.entry.nr != SYS_openat) return false;
  path = stringAt(pid, info.entry.args[1]);
  return true;
}

Launch launchFor(const ChildOptions& options, const std::string& binary) {
  Launch launch;
  launch.texts = options.wrapper;
  launch.texts.push_back(binary.empty() ? droptuneBinary() : binary);
  launch.texts.insert(launch.texts.end(), options.arguments.begin(), options.arguments.end());
  launch.environment = environmentFor(options);
  launch.argv = pointers(launch.texts);
  launch.envp = pointers(launch.environment);
  return launch;
}

}  // namespace

std::string droptuneBinary() {
  const char* overridden = std::getenv("DROPTUNE_BINARY");
  return overridden && *overridden ? overridden : DROPTUNE_BINARY;
}

std::string doorBinary() { return DROPTUNE_DOOR_BINARY; }
std::string checkBinary() { return DROPTUNE_CHECK_BINARY; }

ChildResult runDroptune(const ChildOptions& options) { return ChildProcess(options).wait(); }

ChildResult runProgram(const std::string& binary, const ChildOptions& options) {
  return ChildProcess(options, binary).wait();
}

ChildProcess::ChildProcess(const ChildOptions& options, const std::string& binary)
    : wrapped_(!options.wrapper.empty()) {
  Launch launch = launchFor(options, binary);
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (options.terminal) openTerminal(options.terminalStopped);
  sigset_t ignored;
  sigset_t previous;
  sigemptyset(&ignored);
  for (int number : options.ignoredSignals) sigaddset(&ignored, number);
  ::pthread_sigmask(SIG_BLOCK, &ignored, &previous);
  pid_ = ::fork();
  if (pid_ == 0) becomeChild(options, launch, out[1], err[1], terminalSlave_);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid_ < 0) throw std::runtime_error("fork failed");
  ::close(out[1]);
  ::close(err[1]);
  outFd_ = out[0];
  errFd_ = err[0];
  for (int fd : {outFd_, errFd_, terminalFd_}) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
}

// The slave side stays open here too, so the master reads "nothing yet"
// rather than an error while the child has not opened the terminal.
void ChildProcess::openTerminal(bool stopped) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (::openpty(&terminalFd_, &terminalSlave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  ::fcntl(terminalFd_, F_SETFD, FD_CLOEXEC);
  ::fcntl(terminalSlave_, F_SETFD, FD_CLOEXEC);
  // Typed as the caller would: output to the terminal waits for Ctrl-Q.
  if (stopped && ::write(terminalFd_, "\x13", 1) != 1) throw std::runtime_error("no Ctrl-S");
  // The terminal acts on the Ctrl-S a moment later, on a loaded machine
  // after the child's first writes: the child starts once it has.
  for (int waited = 0; stopped && waited < 2000; ++waited) {
    pollfd slave{terminalSlave_, POLLOUT, 0};
    if (::poll(&slave, 1, 0) == 0) break;  // no room for output: stopped
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

ChildProcess::~ChildProcess() {
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  for (int fd : {outFd_, errFd_, terminalFd_, terminalSlave_}) {
    if (fd >= 0) ::close(fd);
  }
}

pid_t ChildProcess::programPid() const {
  if (!wrapped_) return pid_;
  std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                         "/children");
  pid_t child = -1;
  return children >> child ? child : -1;
}

void ChildProcess::signal(int number) const { ::kill(pid_, number); }

void ChildProcess::type(const std::string& keys) const {
  if (terminalFd_ < 0) throw std::runtime_error("no terminal to type on");
  if (::write(terminalFd_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("typing on the terminal failed");
  }
}

bool ChildProcess::ended() {
  if (reaped_) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) return false;
  reap(status);
  return true;
}

void ChildProcess::reap(int status) {
  reaped_ = true;
  status_ = status;
  drain();
}

void ChildProcess::drain() {
  readAvailable(outFd_, out_);
  readAvailable(errFd_, err_);
  readAvailable(terminalFd_, terminal_);
}

ChildResult ChildProcess::wait(std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  while (!ended()) {
    if (Clock::now() >= end) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      reap(status);
      timedOut_ = true;
      break;
    }
    pollfd fds[3] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}, {terminalFd_, POLLIN, 0}};
    ::poll(fds, 3, 5);
    drain();
  }
  return result();
}

ChildResult ChildProcess::traceOpens(const std::function<void(const std::string&)>& onOpen,
                                     std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  int status = 0;
  // The first stop is the one after exec; from there on, every system call.
  if (::waitpid(pid_, &status, 0) != pid_ || !WIFSTOPPED(status)) {
    reap(status);
    throw std::runtime_error("the child could not be traced");
  }
  ::ptrace(PTRACE_SETOPTIONS, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  long deliver = 0;
  while (Clock::now() < end) {
    ::ptrace(PTRACE_SYSCALL, pid_, nullptr, reinterpret_cast<void*>(deliver));
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    drain();
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      reap(status);
      return result();
    }
    deliver = onStop(WSTOPSIG(status), onOpen);
  }
  return wait(std::chrono::milliseconds(0));
}

// The signal to pass on when the child goes on: none after a system-call stop.
long ChildProcess::onStop(int stopSignal, const std::function<void(const std::string&)>& onOpen) {
  if (stopSignal != (SIGTRAP | 0x80)) return stopSignal;
  std::string path;
  if (openatEntry(pid_, path)) onOpen(path);
  return 0;
}

ChildResult ChildProcess::result() const {
  ChildResult result;
  result.finished = reaped_ && !timedOut_;
  if (WIFEXITED(status_)) result.exitStatus = WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) result.signal = WTERMSIG(status_);
  result.out = out_;
  result.err = err_;
  result.terminal = terminal_;
  return result;
}

}  // namespace droptune::testing
