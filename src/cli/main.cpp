// zor-cli: the command-line program; all its work is in runCli.
#include <iostream>

#include "cli/cli_app.h"
#include "data/store/driver_logs.h"

int main(int argc, char** argv) {
    // Before the driver manager first reads its settings, which it then keeps.
    zor::keepDriverLogsOff();
    return zor::runCli(argc, argv, std::cin, std::cout, std::cerr);
}
