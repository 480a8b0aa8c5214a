/*
 * Turns the arguments into options and runs the app; bad arguments exit with 2, help with 0.
 */
#include <iostream>

#include "app/app.h"

int main(int argc, char** argv) {
  std::string error;
  auto options = harvona::parseArgs(argc, argv, error);
  if (!options) {
    std::cerr << "harvona: " << error << "\n" << harvona::usage();
    return 2;
  }
  if (options->help) {
    std::cout << harvona::usage();
    return 0;
  }
  return harvona::runApp(*options);
}
