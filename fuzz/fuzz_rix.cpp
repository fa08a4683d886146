// Fuzz target of the RIX256 reader (LOAD with FILEFORMAT RIX256).
#include "fuzz_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_load(data, size, "in.vmg", "RIX256", "LOAD IN");
}
