#include "platform/posix/PosixDoorHost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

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
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return std::strerror(errno);
  std::string failure = writeAll(fd, line);
  if (::close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
  return failure;
}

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

int PosixDoorHost::startProgram(const std::string& program,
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
  const ProgramLookup lookup = refused(saved);
  writeAll(STDERR_FILENO, "droptune-door: " + program + ": " + lookup.cause + "\n");
  return lookup.status;
}

}  // namespace droptune::posix
