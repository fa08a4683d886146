// Fuzz target of the Targa reader (TLOAD).
#include "fuzz_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_load(data, size, "in.tga", "TARGA", "TLOAD IN");
}
