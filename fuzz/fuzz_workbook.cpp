// libFuzzer target: workbook files of both formats into the workbook reader.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ovexfuzz::workbook(data, size);
    return 0;
}
