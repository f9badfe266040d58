#pragma once
// The built droptune binary as a child process that a test can signal, trace
// and wait for, while it runs: as another user, with a pseudo-terminal as its
// controlling terminal, or under a file-size limit with the default SIGXFSZ
// action. Standard output is dropped; standard error and the bytes that
// reached the terminal are kept.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace droptune::testing {

struct ChildOptions {
  std::string directory;               // working directory
  std::vector<std::string> arguments;  // after the program name
  int user = -1;                       // uid and gid to run as; -1 keeps ours
  bool terminal = false;               // an 80 x 25 pseudo-terminal to draw on
  long fileSizeLimit = -1;             // RLIMIT_FSIZE in bytes, -1 for none
  bool traced = false;                 // stopped at each system call, see traceOpens
};

struct ChildResult {
  bool finished = false;  // false: still running at the deadline, then killed
  int exitStatus = -1;    // -1 when ended by a signal
  int signal = 0;         // the signal that ended it, if any
  std::string err;        // standard error
  std::string terminal;   // what reached the terminal
};

class ChildProcess {
 public:
  // The uid and gid of "nobody", which permission bits do restrain.
  static constexpr int kNobody = 65534;
  // Exit status of a child whose exec was refused (e.g. binary out of reach).
  static constexpr int kExecRefused = 127;

  // Starts the program; throws std::runtime_error when it cannot fork.
  explicit ChildProcess(const ChildOptions& options);
  // A child still running is killed and reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int number) const;
  // Whether the child has ended; never waits.
  bool ended();
  // Waits for the end, gathering output, for at most `deadline`.
  ChildResult wait(std::chrono::milliseconds deadline = std::chrono::seconds(20));
  // For a traced child: runs it to its end, calling `onOpen` with the path at
  // the entry of every openat, while the child stands still before the call.
  // The deadline is checked between system calls. Throws std::runtime_error
  // when the host does not let the child be traced.
  ChildResult traceOpens(const std::function<void(const std::string&)>& onOpen,
                         std::chrono::milliseconds deadline = std::chrono::seconds(20));

 private:
  void openTerminal();
  long onStop(int stopSignal, const std::function<void(const std::string&)>& onOpen);
  void drain();
  void reap(int status);
  ChildResult result() const;

  pid_t pid_ = -1;
  int errFd_ = -1;
  int terminalFd_ = -1;
  int terminalSlave_ = -1;
  bool reaped_ = false;
  bool timedOut_ = false;
  int status_ = 0;
  std::string err_;
  std::string terminal_;
};

}  // namespace droptune::testing
