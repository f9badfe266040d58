#pragma once
// What droptune-door needs from the host besides the file system: the
// current directory, the time, the log, and finding and starting the door's
// program.
#include <string>
#include <vector>

namespace droptune {

struct ProgramLookup {
  std::string path;   // what to start, when found
  int status = 0;     // 0 when found; 127 when there is no such program, 126 when it cannot run
  std::string cause;  // why not, in words
};

// How a door that droptune-door waited for ended.
struct DoorEnd {
  // Not explicit: an end is still written {status, signal}.
  DoorEnd(int exitStatus = 0, int endingSignal = 0) : status(exitStatus), signal(endingSignal) {}

  int status = 0;  // its exit status, when it exited
  int signal = 0;  // the signal that killed it; 0 when it exited
  // Found, yet it could not be started (a program open for writing is
  // busy): status is then the shell's (126 or 127) and cause says why.
  bool started = true;
  std::string cause;
};

class DoorHost {
 public:
  virtual ~DoorHost() = default;

  virtual std::string currentDirectory() = 0;
  // The local time, to the second, with its offset from UTC.
  virtual std::string timestamp() = 0;
  // Appends `line` to the file at `path` in one write, creating the file;
  // "" appends to standard error. The log is opened without waiting for
  // anything (a FIFO nobody reads), through no symbolic link that someone
  // other than the caller owns, and only a plain file or a terminal takes
  // the line. Returns "" or why it failed, in words.
  virtual std::string appendLog(const std::string& path, const std::string& line) = 0;
  // Writes `text` to the caller's terminal, which is standard output, as
  // the door would have; a failure is let pass (the log has the run).
  virtual void tellCaller(const std::string& text) = 0;
  // Finds a program as a shell would: a name with "/" as it is, else along PATH.
  virtual ProgramLookup findProgram(const std::string& name) = 0;
  // Replaces the process by `program` with `arguments` (the first being the
  // name it was called by), keeping the standard streams, the directory and
  // the environment. Returns only when that fails: the status (126 or 127)
  // and why.
  virtual ProgramLookup startProgram(const std::string& program,
                                     const std::vector<std::string>& arguments) = 0;
};

}  // namespace droptune
