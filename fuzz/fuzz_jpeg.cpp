// Fuzz target of the JPEG reader (LOAD of a file with FILEFORMAT JPEG).
#include "fuzz_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_load(data, size, "in.jpg", "JPEG", "LOAD IN");
}
