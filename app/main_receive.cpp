/*
 * Runs the program with the receive edition; runProgram's result is the exit code.
 */
#include "receive_edition/ReceiveEdition.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
    return ovex::runProgram(argc, argv, receive::makeEdition());
}
