// libFuzzer target: counting-machine bytes into the frame gatherer and decoder.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ovexfuzz::frames(data, size);
    return 0;
}
