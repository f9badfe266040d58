#include "platform/windows/ConsoleControl.h"

#include <windows.h>

#include <atomic>

#include "platform/windows/LongPath.h"
#include "platform/windows/WideText.h"

namespace droptune::windows {
namespace {

// Held by the program from hold to allow; the handler takes it before it
// ends anything, so it waits for the file to be whole.
CRITICAL_SECTION holding;
// Guards the watched things while the program changes them.
CRITICAL_SECTION watching;
std::wstring watchedTemporary;
HANDLE watchedConsole = nullptr;
std::string watchedRestore;
std::atomic<bool> interrupted{false};

void putConsoleRight(HANDLE console, const std::string& restore) {
  CONSOLE_CURSOR_INFO cursor{};
  if (::GetConsoleCursorInfo(console, &cursor)) {
    cursor.bVisible = TRUE;
    ::SetConsoleCursorInfo(console, &cursor);
  }
  if (!restore.empty()) {
    DWORD written = 0;
    ::WriteFile(console, restore.data(), static_cast<DWORD>(restore.size()), &written, nullptr);
  }
}

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  interrupted = true;
  ::EnterCriticalSection(&holding);
  ::EnterCriticalSection(&watching);
  // Opened with delete sharing, a temporary still being written goes as
  // soon as the process has ended.
  if (!watchedTemporary.empty()) ::DeleteFileW(watchedTemporary.c_str());
  if (watchedConsole != nullptr) putConsoleRight(watchedConsole, watchedRestore);
  ::ExitProcess(ConsoleControl::kInterruptedStatus);
}

}  // namespace

ConsoleControl::ConsoleControl() {
  ::InitializeCriticalSection(&holding);
  ::InitializeCriticalSection(&watching);
  ::SetConsoleCtrlHandler(onControl, TRUE);
}

ConsoleControl::~ConsoleControl() { ::SetConsoleCtrlHandler(onControl, FALSE); }

void ConsoleControl::hold() { ::EnterCriticalSection(&holding); }

void ConsoleControl::allow() {
  ::LeaveCriticalSection(&holding);
  // An interrupt that came meanwhile ends the process here, not later.
  if (interrupted) ::Sleep(INFINITE);
}

void ConsoleControl::watchTemporary(const std::string& path) {
  // Built before the lock: an allocation failure must not leave it taken.
  std::wstring wide = path.empty() ? std::wstring() : LongPath::of(WideText::fileName(path));
  ::EnterCriticalSection(&watching);
  watchedTemporary.swap(wide);
  ::LeaveCriticalSection(&watching);
}

void ConsoleControl::watchTerminal(TerminalHandle terminal, std::string_view restore) {
  std::string bytes(restore);
  ::EnterCriticalSection(&watching);
  watchedConsole = terminal == kNoTerminal ? nullptr : reinterpret_cast<HANDLE>(terminal);
  watchedRestore.swap(bytes);
  ::LeaveCriticalSection(&watching);
}

}  // namespace droptune::windows
