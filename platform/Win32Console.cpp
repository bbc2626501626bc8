// The Win32 side of Console.h: the console control handler for the stop
// request, the console mode for the terminal test.
#include "platform/Win32.h"
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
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

// One argument of the command line, and whether any of it stood in quotes.
struct TArgument {
  std::wstring text;
  bool bQuoted = false;
};

// The command line split as the C runtime and CommandLineToArgvW split it:
// the program's name up to a blank or between quotes; then 2n backslashes
// and a quote give n backslashes and open or close quotes, 2n+1 give n and
// a quote, "" inside quotes gives a quote, other backslashes stay.
std::vector<TArgument> SplitCommandLine(const wchar_t* line) {
  std::vector<TArgument> args;
  const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  TArgument first;
  if (*line == L'"') {
    first.bQuoted = true;
    for (++line; *line != L'\0' && *line != L'"'; ++line) first.text += *line;
    if (*line == L'"') ++line;
  } else {
    for (; *line != L'\0' && !blank(*line); ++line) first.text += *line;
  }
  args.push_back(std::move(first));
  for (;;) {
    while (blank(*line)) ++line;
    if (*line == L'\0') break;
    TArgument arg;
    bool bInQuotes = false;
    while (*line != L'\0' && (bInQuotes || !blank(*line))) {
      size_t backslashes = 0;
      while (*line == L'\\') ++backslashes, ++line;
      if (*line == L'"') {
        arg.text.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          arg.text += L'"';
        } else if (bInQuotes && line[1] == L'"') {
          arg.text += L'"';
          ++line;
        } else {
          bInQuotes = !bInQuotes;
          arg.bQuoted = true;
        }
        ++line;
      } else {
        arg.text.append(backslashes, L'\\');
        if (*line != L'\0' && (bInQuotes || !blank(*line))) arg.text += *line++;
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

// The names an unquoted argument with * or ? in its last part stands for,
// sorted, as the folder part was typed; none when nothing matches (the
// argument then stays as it is, as the C runtime's expansion keeps it).
std::vector<std::wstring> Expand(const std::wstring& pattern) {
  const size_t cut = pattern.find_last_of(L"\\/:");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : pattern.substr(0, cut + 1);
  std::vector<std::wstring> names;
  if (folder.find_first_of(L"*?") != std::wstring::npos) return names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(folder + name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TProgramArguments::TProgramArguments(int argc, char** argv) {
  int count = 0;
  const wchar_t* line = ::GetCommandLineW();
  wchar_t** wide = ::CommandLineToArgvW(line, &count);
  if (wide != nullptr) {
    // Wildcards are expanded as a program of the C runtime expands them
    // (the shell does not), but only where this split agrees with the
    // system's: otherwise the system's arguments stand as they are.
    std::vector<TArgument> args = SplitCommandLine(line);
    bool bAgree = static_cast<int>(args.size()) == count;
    for (int i = 0; bAgree && i < count; ++i) bAgree = args[static_cast<size_t>(i)].text == wide[i];
    for (int i = 0; i < count; ++i) {
      const std::wstring arg = wide[i];
      const bool bPattern =
          bAgree && i > 0 && !args[static_cast<size_t>(i)].bQuoted && arg.find_first_of(L"*?") != std::wstring::npos;
      std::vector<std::wstring> names = bPattern ? Expand(arg) : std::vector<std::wstring>();
      if (names.empty()) names.push_back(arg);
      for (const std::wstring& name : names) FValues.push_back(Utf8(name.data(), name.size()));
    }
    ::LocalFree(wide);
  } else {
    FValues.assign(argv, argv + argc);
  }
  for (std::string& value : FValues) FPointers.push_back(value.data());
  FPointers.push_back(nullptr);
  ::SetConsoleOutputCP(CP_UTF8);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  // The progress line is redrawn with "\r" and "\033[K", which a console
  // takes as such only in this mode (Windows 10 and later; elsewhere it
  // cannot be set and nothing changes).
  for (const DWORD stream : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = ::GetStdHandle(stream);
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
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
