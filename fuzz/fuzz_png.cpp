// Fuzz target of the PNG reader (LOAD of a file with FILEFORMAT PNG).
#include "fuzz_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_load(data, size, "in.png", "PNG", "LOAD IN");
}
