// libFuzzer target: keypad bytes into the message parser.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ovexfuzz::keypad(data, size);
    return 0;
}
