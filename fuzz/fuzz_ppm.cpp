// Fuzz target of the PPM reader (LOAD with FILEFORMAT PPM).
#include "fuzz_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_load(data, size, "in.ppm", "PPM", "LOAD IN");
}
