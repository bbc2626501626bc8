// The console's side of the operating system: whether a standard stream is a
// terminal, the stop request (Ctrl-C; SIGINT and SIGTERM here, the console
// control handler on Windows) and the tie of a batch's child to its parent.
// PosixConsole.cpp holds the POSIX side, Win32Console.cpp the Windows one.
#pragma once

namespace qel::os {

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
// Asks the system to send this process the stop request (SIGTERM) when its
// parent process ends; false where the system offers no such tie.
bool StopWithParent();

// This process's id and its parent's.
long ProcessId();
long ParentProcessId();

}  // namespace qel::os
