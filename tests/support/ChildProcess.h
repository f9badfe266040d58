#pragma once
// The built droptune binary (or another program) as a child process in a
// session of its own, so without a controlling terminal unless it is given a
// pseudo-terminal to draw on. A test can signal and trace it while it runs,
// or just run it to its end: standard output, standard error, the bytes that
// reached the terminal and the exit status are kept. The child starts with
// the default action for every signal the program guards against.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace droptune::testing {

struct ChildOptions {
  std::string directory = {};                 // working directory
  std::vector<std::string> arguments = {};    // after the program name
  std::vector<std::string> environment = {};  // extra NAME=VALUE entries
  int user = -1;                              // uid and gid to run as; -1 keeps ours
  bool terminal = false;                      // an 80 x 25 pseudo-terminal to draw on
  bool terminalStopped = false;               // ... stopped with Ctrl-S (XOFF) from the start
  long fileSizeLimit = -1;                    // RLIMIT_FSIZE in bytes, -1 for none
  long addressSpaceLimit = -1;                // RLIMIT_AS in bytes, -1 for none
  bool traced = false;                        // stopped at each system call, see traceOpens
  bool outputReaderGone = false;              // standard output a pipe nobody reads
  std::vector<int> ignoredSignals = {};       // ignored from the start, as nohup does
  std::vector<int> pendingSignals = {};       // blocked and already sent when it starts
  std::vector<std::string> wrapper = {};      // a command that runs the program (a tracer)
};

struct ChildResult {
  bool finished = false;  // false: still running at the deadline, then killed
  int exitStatus = -1;    // -1 when ended by a signal
  int signal = 0;         // the signal that ended it, if any
  std::string out;        // standard output
  std::string err;        // standard error
  std::string terminal;   // what reached the terminal
};

// The paths of the droptune binary under test and of its companion commands.
std::string droptuneBinary();
std::string doorBinary();
std::string checkBinary();

class ChildProcess {
 public:
  // The uid and gid of "nobody", which permission bits do restrain.
  static constexpr int kNobody = 65534;
  // Exit status of a child whose exec was refused (e.g. binary out of reach).
  static constexpr int kExecRefused = 127;

  // Starts `binary` (droptune when empty); throws std::runtime_error when it
  // cannot fork.
  explicit ChildProcess(const ChildOptions& options, const std::string& binary = {});
  // A child still running is killed and reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The program's own process under a wrapper (the wrapper's child), else
  // the pid; -1 while there is none yet.
  pid_t programPid() const;
  void signal(int number) const;
  // Keys typed on the pseudo-terminal, as a caller at it would type them.
  void type(const std::string& keys) const;
  // Whether the child has ended; never waits.
  bool ended();
  // Waits for the end, gathering output, for at most `deadline`.
  ChildResult wait(std::chrono::milliseconds deadline = std::chrono::seconds(30));
  // For a traced child: runs it to its end, calling `onOpen` with the path at
  // the entry of every openat, while the child stands still before the call.
  // The deadline is checked between system calls. Throws std::runtime_error
  // when the host does not let the child be traced.
  ChildResult traceOpens(const std::function<void(const std::string&)>& onOpen,
                         std::chrono::milliseconds deadline = std::chrono::seconds(20));

 private:
  void openTerminal(bool stopped);
  long onStop(int stopSignal, const std::function<void(const std::string&)>& onOpen);
  void drain();
  void reap(int status);
  ChildResult result() const;

  bool wrapped_ = false;
  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  int terminalFd_ = -1;
  int terminalSlave_ = -1;
  bool reaped_ = false;
  bool timedOut_ = false;
  int status_ = 0;
  std::string out_;
  std::string err_;
  std::string terminal_;
};

// Runs the program to its end.
ChildResult runDroptune(const ChildOptions& options);
ChildResult runProgram(const std::string& binary, const ChildOptions& options);

}  // namespace droptune::testing
