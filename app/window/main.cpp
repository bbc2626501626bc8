// qel_splitter: splits record files (.qel) in a window, or unattended.
#include <exception>
#include <iostream>

#include "app/window/SplitterApp.h"

int main(int argc, char** argv) {
  try {
    return qel::RunSplitterApp(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "qel_splitter: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "qel_splitter: unknown error\n";
  }
  return 1;
}
