// The Win32 side of Console.h: the console control handler for the stop
// request, the console mode for the terminal test.
#include "platform/Win32.h"
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <thread>

#include "platform/Console.h"

namespace qel::os {
namespace {

std::atomic<void (*)()> gOnStop{nullptr};

// Runs on a thread the system starts for it. Ctrl-C, Ctrl-Break (what
// InterruptChild sends a batch's child) and the console's closing stop the
// pass; TRUE keeps the process alive to finish its files.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      if (void (*onStop)() = gOnStop.load()) onStop();
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

TProgramArguments::TProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) FValues.push_back(Utf8(wide[i], std::char_traits<wchar_t>::length(wide[i])));
    ::LocalFree(wide);
  } else {
    FValues.assign(argv, argv + argc);
  }
  for (std::string& value : FValues) FPointers.push_back(value.data());
  FPointers.push_back(nullptr);
  ::SetConsoleOutputCP(CP_UTF8);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

bool IsTerminal(TStdStream stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(stream == TStdStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), &mode) != 0;
}

void OnStopRequest(void (*onStop)()) {
  gOnStop.store(onStop);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// Windows has no SIGPIPE: a write to a pipe whose reader is gone fails.
void IgnoreBrokenPipe() {}

bool StopWithParent() {
  const auto parentId = static_cast<DWORD>(ParentProcessId());
  const HANDLE parent = parentId != 0 ? ::OpenProcess(SYNCHRONIZE, FALSE, parentId) : nullptr;
  const HANDLE stop = parentId != 0 ? BatchStopEvent(parentId) : nullptr;
  if (parent == nullptr || stop == nullptr) {
    if (parent != nullptr) ::CloseHandle(parent);
    if (stop != nullptr) ::CloseHandle(stop);
    return false;
  }
  // Lives as long as the process; both handles with it.
  std::thread([parent, stop] {
    const HANDLE both[] = {parent, stop};
    if (::WaitForMultipleObjects(2, both, FALSE, INFINITE) != WAIT_FAILED) {
      if (void (*onStop)() = gOnStop.load()) onStop();
    }
  }).detach();
  return true;
}

long ProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

long ParentProcessId() {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  const DWORD self = ::GetCurrentProcessId();
  long parent = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) {
      parent = static_cast<long>(entry.th32ParentProcessID);
      break;
    }
  }
  ::CloseHandle(snapshot);
  return parent;
}

}  // namespace qel::os
