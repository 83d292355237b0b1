/*
 * Runs the program with its main edition; runProgram's result is the exit code.
 */
#include "shell/Startup.h"

int main(int argc, char** argv) {
    return ovex::runProgram(argc, argv, ovex::makeMainEdition());
}
