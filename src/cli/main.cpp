// zor-cli: the command-line program; all its work is in runCli.
#include <iostream>

#include "cli/cli_app.h"

int main(int argc, char** argv) { return zor::runCli(argc, argv, std::cin, std::cout, std::cerr); }
