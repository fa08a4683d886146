// Fuzz target of the help file reader: the input is the help file, indexed at the first HELP with a name and
// then read for a topic of every table, and for a name that no table has.
#include "fuzz_load.h"

namespace {

constexpr const char* kLines[] = {"HELP LOAD",    "HELP GIF",   "HELP VGA1",  "HELP LASERJET",
                                  "HELP PALETTE", "HELP UNMAP", "HELP NOSUCH"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start();
    fuzz_reset();
    fuzz_write("in.hlp", data, size);
    std::strcpy(g_settings.helpFile, "IN.HLP");
    for (const char* line : kLines)
        fuzz_command(line);
    dos_flush_stdout();
    return 0;
}
