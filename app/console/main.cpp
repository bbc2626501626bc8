#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

#include "app/console/ConsoleApp.h"

namespace {
extern "C" void OnInterrupt(int) { qel::gStopRequested.store(true); }
}  // namespace

int main(int argc, char** argv) {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A failure outside the passes (which end in a result code of their own)
  // ends with the documented status 1 and its cause, never in an abort.
  try {
    return qel::RunConsole(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << qel::kConsoleProgram << ": " << std::strerror(ENOMEM) << '\n';
  } catch (const std::exception& e) {
    std::cerr << qel::kConsoleProgram << ": " << e.what() << '\n';
  }
  return qel::exFailed;
}
