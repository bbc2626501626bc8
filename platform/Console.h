// The console's side of the operating system: whether a standard stream is a
// terminal, the stop request (Ctrl-C; SIGINT and SIGTERM here, the console
// control handler on Windows) and the tie of a batch's child to its parent.
// PosixConsole.cpp holds the POSIX side, Win32Console.cpp the Windows one.
#pragma once

#include <string>
#include <vector>

namespace qel::os {

// The program's arguments in UTF-8. On Windows they are read again from the
// wide command line (GetCommandLineW, CommandLineToArgvW), since main's argv
// there holds the ANSI code page's approximation of any other name; an
// unquoted argument with * or ? in its last part stands there for the names
// it matches (the shell leaves that to the program), sorted, and stays as it
// is when it matches none. There, too, a console then shows UTF-8 output as
// such (SetConsoleOutputCP) and takes the progress line's escape sequences
// (virtual terminal mode), and stdout and stderr write their bytes as they
// are ("\n", not "\r\n": the same output as elsewhere, and a batch's children
// hand over what they print unchanged). Elsewhere argv as it is. Lives as
// long as the arguments are used.
class TProgramArguments {
 public:
  TProgramArguments(int argc, char** argv);
  TProgramArguments(const TProgramArguments&) = delete;
  TProgramArguments& operator=(const TProgramArguments&) = delete;
  int Count() const { return static_cast<int>(FValues.size()); }
  // argv's form, ending in a null pointer.
  char** Values() { return FPointers.data(); }

 private:
  std::vector<std::string> FValues;
  std::vector<char*> FPointers;
};

enum class TStdStream : unsigned char { Out, Err };

// Whether stdout or stderr is a terminal (isatty).
bool IsTerminal(TStdStream stream);

// Calls onStop whenever the user or the system asks the program to stop
// (SIGINT, SIGTERM; on Windows Ctrl-C, Ctrl-Break, the console closed).
// onStop runs inside a signal handler on whatever thread the signal lands
// (on Windows a thread the system starts): it may only store to a lock-free
// atomic.
void OnStopRequest(void (*onStop)());

// A write to a pipe whose reader is gone fails (EPIPE) instead of ending the
// process (SIGPIPE ignored).
void IgnoreBrokenPipe();
// Ties this process, a batch's child, to its parent: the stop request comes
// when the parent ends (SIGTERM through prctl here). On Windows a thread of
// its own waits for the parent to end or to signal the batch's stop event
// (InterruptChild), since a Ctrl-Break reaches a child only through a console
// they share. False where the tie cannot be made.
bool StopWithParent();

// This process's id and its parent's.
long ProcessId();
long ParentProcessId();

}  // namespace qel::os
