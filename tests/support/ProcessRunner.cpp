#include "support/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace droptune::testing {
namespace {

void readAll(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, 30000) <= 0) break;  // a hung child fails the test below
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
}

[[noreturn]] void execChild(const std::string& binary, const ProcessOptions& options,
                            const std::vector<std::string>& wrapper, int outFd, int errFd) {
  ::setsid();  // no controlling terminal: the screen has nowhere to draw
  ::dup2(outFd, STDOUT_FILENO);
  if (options.outputReaderGone) {
    int gone[2];
    if (::pipe(gone) == 0) {
      ::close(gone[0]);
      ::dup2(gone[1], STDOUT_FILENO);
    }
  }
  ::dup2(errFd, STDERR_FILENO);
  const int devNull = ::open("/dev/null", O_RDONLY);
  ::dup2(devNull, STDIN_FILENO);
  if (options.fileSizeLimit >= 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // ignored dispositions survive exec
    const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                       static_cast<rlim_t>(options.fileSizeLimit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  for (const auto& entry : options.environment) ::putenv(const_cast<char*>(entry.c_str()));
  if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
  std::vector<char*> argv;
  for (const auto& word : wrapper) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const auto& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execvpe(argv[0], argv.data(), environ);
  ::_exit(127);
}

}  // namespace

std::string droptuneBinary() {
  const char* overridden = std::getenv("DROPTUNE_BINARY");
  return overridden && *overridden ? overridden : DROPTUNE_BINARY;
}

std::string doorBinary() { return DROPTUNE_DOOR_BINARY; }
std::string checkBinary() { return DROPTUNE_CHECK_BINARY; }

ProcessResult runDroptune(const ProcessOptions& options, const std::vector<std::string>& wrapper) {
  return runProgram(droptuneBinary(), options, wrapper);
}

ProcessResult runProgram(const std::string& binary, const ProcessOptions& options,
                         const std::vector<std::string>& wrapper) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) execChild(binary, options, wrapper, out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  ProcessResult result;
  readAll(out[0], err[0], result.out, result.err);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace droptune::testing
