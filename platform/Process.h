// Child processes of the console's batch: this program started again per
// input, its stdout and stderr read through pipes, stopped and waited for.
// PosixProcess.cpp holds the POSIX side (posix_spawn, poll, waitpid),
// Win32Process.cpp the Windows one.
// Thread affinity: the batch's thread (the one that starts the children).
#pragma once

#include <string>
#include <vector>

#include "platform/Files.h"

namespace qel::os {

struct TChildProcess {
  long id = -1;
  TFileHandle out = kNoFile;  // our end of its stdout, read without waiting
  TFileHandle err = kNoFile;  // our end of its stderr, likewise
};

// Starts the running program's file again with args (args[0] is the name it
// is shown by), its stdout and stderr into pipes, the environment as ours.
// Throws std::system_error: "pipe" when the pipes cannot be made, "cannot
// start a child process" when the start fails.
TChildProcess StartProgramAgain(const std::vector<std::string>& args);

// Appends what the pipe holds now, without waiting; false at its end (or on
// a failed read), when the pipe is closed and set to kNoFile.
bool DrainPipe(TFileHandle& pipe, std::string& into);
// Waits until one of the pipes holds something or ends, at most ms
// milliseconds.
void WaitForPipes(const std::vector<TFileHandle>& pipes, int ms);
// Sends the child the stop request a Ctrl-C sends (SIGINT; on Windows the
// batch's stop event, which every child tied by StopWithParent waits for, and
// Ctrl-Break to its process group).
void InterruptChild(long id);
// Waits for the child to end; its exit status in status (here 128 + the
// signal's number for one that a signal ended; on Windows its exit code).
// False when it cannot be waited for.
bool WaitForChild(long id, int& status);

}  // namespace qel::os
