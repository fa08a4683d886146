// Fuzz target of the palette text reader: PLOAD into the palette, whole and in part, and GRAYPAL into the
// display's grey palette.
#include "fuzz_load.h"

namespace {

constexpr const char* kLines[] = {"PLOAD IN", "PLOAD IN 250 20", "GRAYPAL IN"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start();
    fuzz_write("in.map", data, size);
    for (const char* line : kLines) {
        fuzz_reset();
        fuzz_command(line);
    }
    return 0;
}
