#include <csignal>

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
  return qel::RunConsole(argc, argv);
}
