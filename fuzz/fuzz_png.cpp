// Fuzz target of the PNG reader (LOAD of a file with FILEFORMAT PNG). A small file may describe a picture
// of many gigabytes that decodes as it should; the load is stopped by Ctrl-C after a second.
#include "fuzz_load.h"
#include "fuzz_timer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start();
    fuzz_reset();
    std::strcpy(g_settings.fileFormat, "PNG");
    fuzz_write("in.png", data, size);
    fuzz_command_stopped_after("LOAD IN", 1000);
    return 0;
}
