// A door for droptune-door.exe's tests: writes the command line it got to
// the file DROPTUNE_TEST_DOOR_LINE names (UTF-8), then exits with the number
// its first argument gives; "wait" waits up to 20 seconds for Ctrl+C, and
// exits 42 on it (3 without).
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

BOOL WINAPI onControl(DWORD event) {
  if (event != CTRL_C_EVENT) return FALSE;
  ::ExitProcess(42);
}

void writeCommandLine() {
  wchar_t name[1024];
  const DWORD length = ::GetEnvironmentVariableW(L"DROPTUNE_TEST_DOOR_LINE", name, 1024);
  if (length == 0 || length >= 1024) return;
  const wchar_t* line = ::GetCommandLineW();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes.data(), size, nullptr, nullptr);
  bytes.pop_back();
  const HANDLE file =
      ::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
}

}  // namespace

int main(int argc, char** argv) {
  writeCommandLine();
  if (argc > 1 && std::string(argv[1]) == "wait") {
    ::SetConsoleCtrlHandler(onControl, TRUE);
    ::Sleep(20000);
    return 3;
  }
  return argc > 1 ? std::atoi(argv[1]) : 0;
}
