/*
 * Starts the QCoreApplication, hands the arguments after the program name to RunCli and returns
 * its exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "cli/CliMain.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    return ql::RunCli(args, std::cout, std::cerr);
}
