/*
 * Runs a child process with redirected standard streams and hands back its output and exit status.
 * runDroptune turns a test's arguments into a command tail, the quoted binary path goes in front,
 * and launch starts the process, waits for it and collects the streams. Output normally goes to
 * scratch files, not pipes, so a child with much to say cannot block on a full pipe while the
 * parent waits for it to end.
 */
#include "support/windows/WindowsProcess.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/windows/WideText.h"

namespace droptune::testing {
namespace {

constexpr DWORD kDeadlineMilliseconds = 30000;

// The first call only measures and the second converts. Empty text returns early because
// MultiByteToWideChar fails on a length of zero.
std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// A scratch file the child writes one stream into, gone when closed.
HANDLE scratchStream() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  // With a unique number of 0, GetTempFileNameW creates the file itself to reserve the name, so
  // the open below must accept an existing file.
  if (::GetTempPathW(MAX_PATH, folder) == 0 || ::GetTempFileNameW(folder, L"dtp", 0, name) == 0) {
    throw std::runtime_error("no scratch file for a child's output");
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE file = ::CreateFileW(
      name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw std::runtime_error("no scratch file for a child's output");
  return file;
}

// The child's inherited handle shares this one's file position, which stands after the last byte
// written, so reading must first go back to the start.
std::string readBack(HANDLE file) {
  std::string bytes;
  ::SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN);
  char buffer[4096];
  DWORD count = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    bytes.append(buffer, count);
  }
  return bytes;
}

}  // namespace

std::wstring droptuneBinaryPath() { return fullWindowsPath(droptuneBinary()); }

std::wstring fullWindowsPath(const std::string& path) {
  const std::wstring given = widen(path);
  wchar_t full[MAX_PATH + 1];
  const DWORD length = ::GetFullPathNameW(given.c_str(), MAX_PATH, full, nullptr);
  // A result above MAX_PATH is the size the buffer would have needed, not a length written. Then,
  // as on failure, the path is returned unresolved.
  return length == 0 || length > MAX_PATH ? given : std::wstring(full, length);
}

// The quotes keep a path with blanks in one piece; the tail must bring its own leading blank.
std::wstring droptuneCommandLine(const std::wstring& tail) {
  return L"\"" + droptuneBinaryPath() + L"\"" + tail;
}

ChildResult launch(const WindowsLaunch& options) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherit, OPEN_EXISTING, 0, nullptr);
  const HANDLE err = scratchStream();
  HANDLE out = INVALID_HANDLE_VALUE;
  // Closing the only read end before the child starts makes its writes to standard output fail.
  if (options.outputReaderGone) {
    HANDLE reader = nullptr;
    if (!::CreatePipe(&reader, &out, &inherit, 0)) throw std::runtime_error("no pipe");
    ::CloseHandle(reader);
  } else {
    out = scratchStream();
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = out;
  startup.hStdError = err;
  // CreateProcessW may write into the command line, so it gets a mutable, terminated copy.
  std::vector<wchar_t> line(options.commandLine.begin(), options.commandLine.end());
  line.push_back(L'\0');
  const std::wstring directory = widen(options.directory);
  const std::wstring binary = options.program.empty() ? droptuneBinaryPath() : options.program;
  PROCESS_INFORMATION child{};
  // No console of its own: the child is the service or redirected run whose
  // screen has nowhere to go.
  // Wine's server, busy with a parallel test run, now and then refuses a
  // start with an internal error that a second try does not meet.
  for (int attempt = 1;; ++attempt) {
    // Handle inheritance must be on, or the child could not use the three standard handles.
    if (::CreateProcessW(binary.c_str(), line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                         nullptr, directory.empty() ? nullptr : directory.c_str(), &startup,
                         &child)) {
      break;
    }
    const DWORD refused = ::GetLastError();
    if (refused != ERROR_INTERNAL_ERROR || attempt == 3) {
      throw std::runtime_error("CreateProcessW failed: " + std::to_string(refused));
    }
    ::Sleep(50);
  }
  ChildResult result;
  const DWORD deadline = options.killAfterMilliseconds >= 0
                             ? static_cast<DWORD>(options.killAfterMilliseconds)
                             : kDeadlineMilliseconds;
  // TerminateProcess returns before the process is gone, hence the second wait: the streams are
  // read only after the child has ended. A killed child gets neither finished nor an exit status
  // set here.
  if (::WaitForSingleObject(child.hProcess, deadline) != WAIT_OBJECT_0) {
    ::TerminateProcess(child.hProcess, 1);
    ::WaitForSingleObject(child.hProcess, INFINITE);
  } else {
    DWORD status = 0;
    ::GetExitCodeProcess(child.hProcess, &status);
    result.exitStatus = static_cast<int>(status);
    result.finished = true;
  }
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  if (!options.outputReaderGone) result.out = readBack(out);
  result.err = readBack(err);
  ::CloseHandle(out);
  ::CloseHandle(err);
  ::CloseHandle(input);
  return result;
}

std::string droptuneBinary() {
  const char* overridden = std::getenv("DROPTUNE_BINARY");
  // A variable that is set but empty counts as unset.
  return overridden && *overridden ? overridden : DROPTUNE_BINARY;
}

// The same runs as on other hosts: the arguments joined by single blanks
// make the tail a POSIX host would build from them.
// Only what a run of droptune on Windows can be given; the rest is for
// POSIX hosts.
ChildResult runDroptune(const ChildOptions& options) {
  // Throwing makes a test that relies on such an option fail instead of running without it.
  if (!options.wrapper.empty() || options.user >= 0 || options.terminal || options.traced ||
      options.fileSizeLimit >= 0 || !options.environment.empty() ||
      !options.ignoredSignals.empty()) {
    throw std::runtime_error("a child option this host does not have");
  }
  std::wstring tail;
  for (const std::string& argument : options.arguments) {
    // Nothing is quoted: the arguments "A" and "B C" give the tail " A B C".
    tail += L" " + windows::WideText::fromCp437(argument);
  }
  // The fields left out keep their defaults: droptune itself is started, with the 30-second limit.
  return launch({droptuneCommandLine(tail), options.directory, options.outputReaderGone});
}

}  // namespace droptune::testing
