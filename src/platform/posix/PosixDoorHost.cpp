#include "platform/posix/PosixDoorHost.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace droptune::posix {
namespace {

std::string writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::strerror(errno);
    done += static_cast<std::size_t>(written);
  }
  return "";
}

// What a shell would say and return for a program it cannot start.
ProgramLookup refused(int errnoValue) {
  ProgramLookup lookup;
  lookup.status = errnoValue == ENOENT || errnoValue == ENOTDIR ? 127 : 126;
  lookup.cause = errnoValue == ENOENT ? "not found" : std::strerror(errnoValue);
  return lookup;
}

// 0 when `path` is a file this process may execute, else the errno.
int executableError(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return ::access(path.c_str(), X_OK) == 0 ? 0 : errno;
}

constexpr int kMaxLinkDepth = 40;

// The names of `path` from its last to its first, so the next is the back.
std::vector<std::string> namesOf(const std::string& path) {
  std::vector<std::string> names;
  std::size_t end = path.size();
  while (end > 0) {
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (end > start && path.compare(start, end - start, ".") != 0) {
      names.push_back(path.substr(start, end - start));
    }
    if (slash == std::string::npos) break;
    end = slash;
  }
  return names;
}

// The symbolic link held by `link` read (so it cannot be swapped between
// the look and the read) and its names put next in `names`, or why it is
// not followed: a link someone else owns could lead root's line anywhere,
// a folder's as well as the log's own. A folder's may be root's too, as
// /var/run is.
std::string followLink(int link, bool folder, int& directory, std::vector<std::string>& names) {
  struct stat st {};
  if (::fstat(link, &st) != 0) return std::strerror(errno);
  if (!S_ISLNK(st.st_mode)) return std::strerror(ELOOP);  // changed meanwhile
  if (st.st_uid != ::geteuid() && !(folder && st.st_uid == 0)) {
    return "a symbolic link owned by another user; not followed";
  }
  char text[4096];
  const ssize_t length = ::readlinkat(link, "", text, sizeof text);
  if (length < 0 || static_cast<std::size_t>(length) == sizeof text) {
    return std::strerror(length < 0 ? errno : ENAMETOOLONG);
  }
  const std::string target(text, static_cast<std::size_t>(length));
  if (target.empty()) return std::strerror(ENOENT);
  if (target[0] == '/') {
    const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return std::strerror(errno);
    ::close(directory);
    directory = root;
  }
  for (std::string& name : namesOf(target)) names.push_back(std::move(name));
  return "";
}

constexpr char kNotALog[] = "not a regular file or a terminal";

// The log opened for appending, or -1 with why. Never waits: a FIFO
// nobody reads would hold the door back for ever. Walked one name at a time
// from a folder held open, so no link is followed that the caller does not
// own.
int openLog(const std::string& path, std::string& why) {
  std::vector<std::string> names = namesOf(path);
  int directory = ::open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (names.empty()) names.emplace_back(".");  // refused below as a directory
  int links = 0;
  int fd = -1;
  while (why.empty() && !names.empty()) {
    const std::string name = names.back();
    names.pop_back();
    const bool last = names.empty();
    fd = last ? ::openat(
                    directory, name.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW,
                    0666)
              : ::openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EINTR) {
      names.push_back(name);
      continue;
    }
    if (fd < 0 && last && errno == ELOOP) {
      fd = ::openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    } else if (fd < 0) {
      struct stat st {};
      why = errno == ENXIO && ::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                ? kNotALog
                : std::strerror(errno);
      break;
    } else if (last) {
      break;
    }
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      why = std::strerror(errno);
    } else if (S_ISLNK(st.st_mode)) {
      why =
          ++links > kMaxLinkDepth ? std::strerror(ELOOP) : followLink(fd, !last, directory, names);
    } else if (S_ISDIR(st.st_mode)) {
      ::close(directory);
      directory = fd;
      fd = -1;
      continue;
    } else {
      why = std::strerror(ENOTDIR);
    }
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  ::close(directory);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode) && !(S_ISCHR(st.st_mode) && ::isatty(fd))) {
    why = kNotALog;
  } else if (::fcntl(fd, F_SETFL, O_APPEND) != 0) {
    why = std::strerror(errno);
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

// The door being waited for; 0 while there is none.
volatile sig_atomic_t doorPid = 0;

// The signals passed on: every one whose default would end, stop or go on,
// less those a fault of this process raises and those that belong to the
// wait itself.
bool passedOn(int signal) {
  switch (signal) {
    case SIGKILL:
    case SIGSTOP:
    case SIGCHLD:
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGTRAP:
    case SIGSYS:
    case SIGABRT:
    case SIGTTIN:
    case SIGTTOU:
    case SIGPIPE:
      return false;
    default:
      return true;
  }
}

// A signal the terminal raised went to the door's process group, the door
// included; only one sent by a process is passed on, so none arrives twice.
void passOn(int signal, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_KERNEL) return;
  const pid_t pid = doorPid;
  if (pid > 0) ::kill(pid, signal);
}

}  // namespace

std::string PosixDoorHost::currentDirectory() {
  char* current = ::getcwd(nullptr, 0);
  if (current == nullptr) return ".";
  std::string result = current;
  std::free(current);
  return result;
}

std::string PosixDoorHost::timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  return text;
}

std::string PosixDoorHost::appendLog(const std::string& path, const std::string& line) {
  if (path.empty()) return writeAll(STDERR_FILENO, line);
  // O_APPEND and one write: nodes that log at the same moment never mix lines.
  std::string why;
  const int fd = openLog(path, why);
  if (fd < 0) return why;
  std::string failure = writeAll(fd, line);
  if (::close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
  return failure;
}

void PosixDoorHost::tellCaller(const std::string& text) { writeAll(STDOUT_FILENO, text); }

ProgramLookup PosixDoorHost::findProgram(const std::string& name) {
  if (name.empty()) return refused(ENOENT);
  if (name.find('/') != std::string::npos) {
    const int error = executableError(name);
    if (error != 0) return refused(error);
    return {name, 0, ""};
  }
  const char* pathVariable = std::getenv("PATH");
  const std::string search =
      pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
  int firstRefusal = ENOENT;
  std::size_t start = 0;
  while (start <= search.size()) {
    std::size_t end = search.find(':', start);
    if (end == std::string::npos) end = search.size();
    const std::string directory = end == start ? "." : search.substr(start, end - start);
    const std::string candidate = directory + "/" + name;
    const int error = executableError(candidate);
    if (error == 0) return {candidate, 0, ""};
    // A file that is there but may not run says more than one that is not there.
    if (error != ENOENT && error != ENOTDIR && firstRefusal == ENOENT) firstRefusal = error;
    start = end + 1;
  }
  return refused(firstRefusal);
}

ProgramLookup PosixDoorHost::startProgram(const std::string& program,
                                          const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  int saved = errno;
  if (saved == ENOEXEC) {
    // A script without a "#!" line, which a shell would run itself.
    std::vector<char*> shell{const_cast<char*>("sh"), const_cast<char*>(program.c_str())};
    shell.insert(shell.end(), argv.begin() + 1, argv.end());
    ::execv("/bin/sh", shell.data());
    saved = errno;
  }
  return refused(saved);
}

}  // namespace droptune::posix

namespace droptune::posix {

DoorEnd PosixDoorHost::runProgram(const std::string& program,
                                  const std::vector<std::string>& arguments) {
  // Held until the door's pid is known, so a signal sent meanwhile waits
  // for it instead of going nowhere.
  sigset_t passed;
  sigemptyset(&passed);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (passedOn(signal)) sigaddset(&passed, signal);
  }
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &passed, &before);
  struct sigaction previous[NSIG] = {};
  bool replaced[NSIG] = {};
  struct sigaction forward {};
  forward.sa_sigaction = passOn;
  forward.sa_flags = SA_SIGINFO | SA_RESTART;
  sigfillset(&forward.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (!passedOn(signal) || ::sigaction(signal, nullptr, &previous[signal]) != 0) continue;
    // One the caller ignores stays ignored, by this process and the door.
    if (previous[signal].sa_handler == SIG_IGN) continue;
    replaced[signal] = ::sigaction(signal, &forward, nullptr) == 0;
  }
  // Closed by a start that works; a start that fails writes its cause
  // here, so the parent tells a door that could not start from one that
  // ran and ended with 126.
  int started[2] = {-1, -1};
  if (::pipe2(started, O_CLOEXEC) != 0) started[0] = started[1] = -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int signal = 1; signal < NSIG; ++signal) {
      if (replaced[signal]) ::sigaction(signal, &previous[signal], nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    const ProgramLookup failed = PosixDoorHost().startProgram(program, arguments);
    if (started[1] >= 0) writeAll(started[1], failed.cause);
    ::_exit(failed.status);
  }
  if (started[1] >= 0) ::close(started[1]);
  DoorEnd end;
  if (pid < 0) {
    end.started = false;
    end.cause = std::strerror(errno);
    end.status = 126;
  } else {
    if (started[0] >= 0) {
      char text[256];
      ssize_t got = 0;
      while ((got = ::read(started[0], text, sizeof text)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        end.started = false;
        end.cause.append(text, static_cast<std::size_t>(got));
      }
    }
    doorPid = pid;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::sigprocmask(SIG_BLOCK, &passed, nullptr);
    doorPid = 0;
    if (WIFSIGNALED(status)) {
      end.signal = WTERMSIG(status);
    } else {
      end.status = WEXITSTATUS(status);
    }
  }
  for (int signal = 1; signal < NSIG; ++signal) {
    if (replaced[signal]) ::sigaction(signal, &previous[signal], nullptr);
  }
  if (started[0] >= 0) ::close(started[0]);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return end;
}

int PosixDoorHost::endAs(const DoorEnd& end) {
  if (end.signal == 0) return end.status;
  // The door's core file, if any, says all there is to say.
  const struct rlimit none {};
  ::setrlimit(RLIMIT_CORE, &none);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(end.signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, end.signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(end.signal);
  return 128 + end.signal;
}

}  // namespace droptune::posix
