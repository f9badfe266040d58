#pragma once
// Runs the built droptune binary (or another) as a child process without a controlling
// terminal (its own session), in a given directory, and collects standard
// output, standard error and the exit status.
#include <string>
#include <vector>

namespace droptune::testing {

struct ProcessResult {
  int exitStatus = -1;    // -1 when killed by a signal
  int signal = 0;         // the signal that ended it, if any
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::string directory;                 // working directory
  std::vector<std::string> arguments;    // after the program name
  long fileSizeLimit = -1;               // RLIMIT_FSIZE in bytes, -1 for none
  std::vector<std::string> environment;  // extra NAME=VALUE entries
  bool outputReaderGone = false;         // standard output a pipe nobody reads
};

// The path of the droptune binary under test, and of its companion commands.
std::string droptuneBinary();
std::string doorBinary();
std::string checkBinary();

// `wrapper`, when given, is a command that runs the binary (a tracer).
ProcessResult runDroptune(const ProcessOptions& options,
                          const std::vector<std::string>& wrapper = {});
// Another program, a companion command for one, run the same way.
ProcessResult runProgram(const std::string& binary, const ProcessOptions& options,
                         const std::vector<std::string>& wrapper = {});

}  // namespace droptune::testing
