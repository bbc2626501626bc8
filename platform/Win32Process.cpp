// The Win32 side of Process.h: CreateProcessW with the pipes inherited as
// stdout and stderr, the pipes read by PeekNamedPipe (anonymous pipes cannot
// be polled), Ctrl-Break as the stop request (the child leads a process
// group of its own for it).
#include "platform/Win32.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/Process.h"

namespace qel::os {
namespace {

HANDLE H(TFileHandle file) { return reinterpret_cast<HANDLE>(file); }

// The children's process handles by id, kept until WaitForChild, so that an
// id never names another process in between.
std::mutex gChildrenMutex;
std::map<long, HANDLE> gChildren;

// One argument as CommandLineToArgvW reads it back: quoted when it holds a
// blank or a quote, backslashes before a quote doubled; quoted too when it
// holds a wildcard, so that the child keeps it as it is (TProgramArguments).
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"*?") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), what);
}

// A pipe whose write end the child inherits; our read end it does not.
void MakePipe(HANDLE& ours, HANDLE& theirs) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!::CreatePipe(&ours, &theirs, &inherit, 0)) Fail("pipe");
  ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

HANDLE BatchStopEvent(DWORD batchId) {
  const std::wstring name = L"Local\\qel-split-batch-stop-" + std::to_wstring(batchId);
  return ::CreateEventW(nullptr, TRUE, FALSE, name.c_str());
}

TChildProcess StartProgramAgain(const std::vector<std::string>& args) {
  std::wstring program(MAX_PATH, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  if (n == 0 || n >= program.size()) Fail("cannot start a child process");
  program.resize(n);
  std::wstring line;
  for (const std::string& arg : args) AppendQuoted(line, Wide(arg));

  HANDLE outOurs, outTheirs, errOurs, errTheirs;
  MakePipe(outOurs, outTheirs);
  try {
    MakePipe(errOurs, errTheirs);
  } catch (...) {
    ::CloseHandle(outOurs), ::CloseHandle(outTheirs);
    throw;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outTheirs;
  startup.hStdError = errTheirs;
  PROCESS_INFORMATION started{};
  const BOOL ok =
      ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                       CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &started);
  const DWORD err = ::GetLastError();
  ::CloseHandle(outTheirs);
  ::CloseHandle(errTheirs);
  if (!ok) {
    ::CloseHandle(outOurs), ::CloseHandle(errOurs);
    throw std::system_error(static_cast<int>(err), std::system_category(), "cannot start a child process");
  }
  ::CloseHandle(started.hThread);
  const long id = static_cast<long>(started.dwProcessId);
  {
    const std::lock_guard<std::mutex> lock(gChildrenMutex);
    gChildren[id] = started.hProcess;
  }
  return {id, reinterpret_cast<TFileHandle>(outOurs), reinterpret_cast<TFileHandle>(errOurs)};
}

bool DrainPipe(TFileHandle& pipe, std::string& into) {
  if (pipe == kNoFile) return false;
  DWORD avail = 0;
  if (::PeekNamedPipe(H(pipe), nullptr, 0, nullptr, &avail, nullptr)) {
    if (avail == 0) return true;
    char buf[4096];
    DWORD got = 0;
    if (::ReadFile(H(pipe), buf, std::min<DWORD>(avail, sizeof buf), &got, nullptr) && got > 0) {
      into.append(buf, got);
      return true;
    }
  }
  ::CloseHandle(H(pipe));  // the child closed its end (ERROR_BROKEN_PIPE), or the read failed
  pipe = kNoFile;
  return false;
}

void WaitForPipes(const std::vector<TFileHandle>& pipes, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pipes.empty()) {
    for (const TFileHandle pipe : pipes) {
      DWORD avail = 0;
      if (!::PeekNamedPipe(H(pipe), nullptr, 0, nullptr, &avail, nullptr) || avail > 0) return;
    }
    if (std::chrono::steady_clock::now() >= until) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void InterruptChild(long id) {
  static const HANDLE stop = BatchStopEvent(::GetCurrentProcessId());
  if (stop != nullptr) ::SetEvent(stop);
  ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(id));
}

bool WaitForChild(long id, int& status) {
  HANDLE process = nullptr;
  {
    const std::lock_guard<std::mutex> lock(gChildrenMutex);
    const auto it = gChildren.find(id);
    if (it == gChildren.end()) return false;
    process = it->second;
    gChildren.erase(it);
  }
  DWORD code = 0;
  const bool ok = ::WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  if (ok) status = static_cast<int>(code);
  return ok;
}

}  // namespace qel::os
