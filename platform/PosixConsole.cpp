/*
 * Keeps a copy of the program's arguments, passes SIGINT and SIGTERM to one stop callback, and
 * answers questions about terminals and processes.
 */
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>

#include "platform/Console.h"

namespace qel::os {

TProgramArguments::TProgramArguments(int argc, char** argv) : FValues(argv, argv + argc) {
  // The pointers lead into FValues, so they hold only while its strings stay unchanged; the null
  // ends them as in argv.
  for (std::string& value : FValues) FPointers.push_back(value.data());
  FPointers.push_back(nullptr);
}
namespace {

std::atomic<void (*)()> gOnStop{nullptr};
// A signal handler may touch an atomic only when it takes no lock.
static_assert(std::atomic<void (*)()>::is_always_lock_free);

extern "C" void OnStopSignal(int) {
  if (void (*onStop)() = gOnStop.load()) onStop();
}

}  // namespace

bool IsTerminal(TStdStream stream) { return ::isatty(stream == TStdStream::Out ? STDOUT_FILENO : STDERR_FILENO) != 0; }

void OnStopRequest(void (*onStop)()) {
  gOnStop.store(onStop);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

bool StopWithParent() { return ::prctl(PR_SET_PDEATHSIG, SIGTERM) == 0; }

long ProcessId() { return static_cast<long>(::getpid()); }
long ParentProcessId() { return static_cast<long>(::getppid()); }

}  // namespace qel::os
