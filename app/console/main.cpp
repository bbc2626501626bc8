#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

#include "app/console/ConsoleApp.h"
#include "platform/Console.h"

namespace {
void OnStop() { qel::gStopRequested.store(true); }
}  // namespace

int main(int argc, char** argv) {
  qel::os::OnStopRequest(OnStop);
  // A failure outside the passes (which end in a result code of their own)
  // ends with the documented status 1 and its cause, never in an abort.
  try {
    qel::os::TProgramArguments args(argc, argv);
    return qel::RunConsole(args.Count(), args.Values());
  } catch (const std::bad_alloc&) {
    std::cerr << qel::kConsoleProgram << ": " << std::strerror(ENOMEM) << '\n';
  } catch (const std::exception& e) {
    std::cerr << qel::kConsoleProgram << ": " << e.what() << '\n';
  }
  return qel::exFailed;
}
