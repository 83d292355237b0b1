#include "core/Startup.h"
#include "receive_edition/ReceiveEdition.h"

int main(int argc, char** argv) {
    return ovex::runProgram(argc, argv, receive::makeEdition());
}
