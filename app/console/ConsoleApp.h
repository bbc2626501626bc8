// qel-split: the splitting engine without a window, for scripts and servers.
//
//   qel-split info INPUT [--json] [--strict]
//   qel-split split INPUT OUTPUT [--limit N] [--channels LIST] [--json] [--strict]
//
// Exit status: 0 completed, 1 not a record file or an error, 2 usage error,
// 3 input and output are the same file, 4 the input cannot be opened, 5 an
// output file cannot be created, 6 the input ended early (--strict only),
// 7 a file written reads back otherwise (--verify),
// 130 stopped (Ctrl-C). Every exit but 0 and 2 prints one line on stderr
// naming the file and the cause; an input that ended early prints a warning.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace qel {

inline constexpr const char* kConsoleProgram = "qel-split";

enum TExitStatus : int {
  exOk = 0,
  exFailed = 1,
  exUsage = 2,
  exSameFile = 3,
  exInputFailed = 4,
  exOutputFailed = 5,
  exEndedEarly = 6,    // completed, but the input ended early; with --strict only
  exVerifyFailed = 7,  // split --verify: a file written reads back otherwise than written
  exStopped = 130,
};

// Exit status for a final answer's result code.
int ExitStatusOf(uint32_t resultCode);

// Set from a signal handler (or a test) to ask the running worker to stop.
extern std::atomic<bool> gStopRequested;

// The whole tool; main() only installs the signal handler around it. A
// failed write to stdout fails the run (exit 1, "stdout: <cause>").
int RunConsole(int argc, char** argv);
// Call right after writing to std::cout: keeps the cause of the first
// failed write, which RunConsole reports at its end.
void CheckStdout();
// sText and a line break on stdout, checked as CheckStdout does.
void PrintLine(const std::string& sText);

}  // namespace qel
