#include "platform/windows/WindowsDoorHost.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "platform/windows/LongPath.h"
#include "platform/windows/WideText.h"

namespace droptune::windows {
namespace {

// The door, for the console handler, which reaches only process-wide state.
HANDLE door = nullptr;

BOOL WINAPI whileTheDoorRuns(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;  // the door's to act on
  // Closing, logoff, shutdown: the door gets the event too; the system
  // ends this process when the handler returns, so it waits for the door.
  DWORD status = ERROR_PROCESS_ABORTED;
  if (door != nullptr && ::WaitForSingleObject(door, 4000) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(door, &status);
  }
  ::ExitProcess(status);
}

std::string systemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(code);
  ::LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.')) {
    wide.pop_back();
  }
  std::string bytes;
  WideText::toCp437(wide, bytes);
  return bytes;
}

std::string writeAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                     nullptr)) {
      return systemMessage(::GetLastError());
    }
    if (written == 0) return "nothing written";
    done += written;
  }
  return "";
}

bool hasDirectory(const std::wstring& name) {
  return name.find_first_of(L"\\/:") != std::wstring::npos;
}

bool hasExtension(const std::wstring& name) {
  const std::size_t dot = name.rfind(L'.');
  return dot != std::wstring::npos && name.find_first_of(L"\\/", dot) == std::wstring::npos;
}

std::wstring searched(const std::wstring& name, const wchar_t* extension) {
  std::vector<wchar_t> found(32768);
  const DWORD length = ::SearchPathW(nullptr, name.c_str(), extension,
                                     static_cast<DWORD>(found.size()), found.data(), nullptr);
  if (length == 0 || length >= found.size()) return {};
  const DWORD attributes = ::GetFileAttributesW(found.data());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {};
  }
  return std::wstring(found.data(), length);
}

std::vector<std::wstring> programExtensions() {
  wchar_t list[1024];
  const DWORD length = ::GetEnvironmentVariableW(L"PATHEXT", list, 1024);
  const std::wstring text = length > 0 && length < 1024 ? std::wstring(list, length)
                                                        : std::wstring(L".COM;.EXE;.BAT;.CMD");
  std::vector<std::wstring> extensions;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(L';', start), text.size());
    if (end > start) extensions.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return extensions;
}

bool isBatchFile(const std::wstring& program) {
  if (program.size() < 4) return false;
  const std::wstring end = program.substr(program.size() - 4);
  return _wcsicmp(end.c_str(), L".bat") == 0 || _wcsicmp(end.c_str(), L".cmd") == 0;
}

}  // namespace

std::string WindowsDoorHost::currentDirectory() {
  std::vector<wchar_t> current(32768);
  const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
  if (length == 0 || length >= current.size()) return ".";
  std::string bytes;
  WideText::toCp437(std::wstring_view(current.data(), length), bytes);
  return bytes;
}

std::string WindowsDoorHost::timestamp() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  TIME_ZONE_INFORMATION zone{};
  const DWORD which = ::GetTimeZoneInformation(&zone);
  long bias = zone.Bias + (which == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0);
  const char sign = bias <= 0 ? '+' : '-';
  bias = bias < 0 ? -bias : bias;
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u%c%02ld%02ld", local.wYear,
                local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, sign,
                bias / 60, bias % 60);
  return text;
}

std::string WindowsDoorHost::appendLog(const std::string& path, const std::string& line) {
  if (path.empty()) return writeAll(::GetStdHandle(STD_ERROR_HANDLE), line);
  // Append access only and one write: nodes that log at the same moment
  // never mix lines.
  const HANDLE file = ::CreateFileW(LongPath::of(WideText::fromCp437(path)).c_str(),
                                    FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return systemMessage(::GetLastError());
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return "not a file";
  }
  std::string failure = writeAll(file, line);
  if (!::CloseHandle(file) && failure.empty()) failure = systemMessage(::GetLastError());
  return failure;
}

void WindowsDoorHost::tellCaller(const std::string& text) {
  writeAll(::GetStdHandle(STD_OUTPUT_HANDLE), text);
}

ProgramLookup WindowsDoorHost::findProgram(const std::string& name) {
  const std::wstring wide = WideText::fromCp437(name);
  std::wstring found;
  if (!wide.empty()) {
    if (hasExtension(wide)) {
      found = searched(wide, nullptr);
    } else {
      for (const std::wstring& extension : programExtensions()) {
        found = searched(wide, extension.c_str());
        if (!found.empty()) break;
      }
    }
  }
  if (found.empty()) {
    const bool there =
        hasDirectory(wide) && ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
    return {"", there ? 126 : 127, there ? "cannot be run" : "not found"};
  }
  ProgramLookup lookup;
  if (!WideText::toCp437(found, lookup.path)) {
    return {"", 126, "its full name has characters outside code page 437"};
  }
  return lookup;
}

ProgramLookup WindowsDoorHost::startProgram(const std::string& program,
                                            const std::vector<std::string>&) {
  unsigned long status = 0;
  const std::string failed = run(program, doorLine_, status);
  if (!failed.empty()) return {"", 126, failed};
  ::ExitProcess(status);
}

DoorEnd WindowsDoorHost::runProgram(const std::string& program) {
  unsigned long status = 0;
  const std::string failed = run(program, doorLine_, status);
  if (!failed.empty()) {
    writeAll(::GetStdHandle(STD_ERROR_HANDLE), "droptune-door: " + program + ": " + failed + "\n");
    return {126, 0};
  }
  return {static_cast<int>(status), 0};
}

// "" and the door's exit code in `status`, or why it could not start.
std::string WindowsDoorHost::run(const std::string& program, const std::wstring& commandLine,
                                 unsigned long& status) {
  std::wstring application = WideText::fromCp437(program);
  std::wstring line = commandLine;
  if (isBatchFile(application)) {
    // Only the command interpreter runs a batch file; /s takes the line
    // between the outer quotes as it is.
    wchar_t interpreter[MAX_PATH + 1];
    const DWORD length = ::GetEnvironmentVariableW(L"ComSpec", interpreter, MAX_PATH + 1);
    application = length > 0 && length <= MAX_PATH ? std::wstring(interpreter, length)
                                                   : std::wstring(L"cmd.exe");
    line = L"\"" + application + L"\" /d /s /c \"" + commandLine + L"\"";
  }
  std::vector<wchar_t> writable(line.begin(), line.end());
  writable.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &child)) {
    return systemMessage(::GetLastError());
  }
  ::CloseHandle(child.hThread);
  door = child.hProcess;
  ::SetConsoleCtrlHandler(whileTheDoorRuns, TRUE);
  ::WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(child.hProcess, &code);
  ::SetConsoleCtrlHandler(whileTheDoorRuns, FALSE);
  door = nullptr;
  ::CloseHandle(child.hProcess);
  status = code;
  return "";
}

}  // namespace droptune::windows
