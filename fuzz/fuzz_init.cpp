// Fuzz target of the initialisation file reader: the input is KWTOOLS.INI in the current directory, read as
// at start-up; then every setting it made is listed, so a value stored badly is read back.
#include "fuzz_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start();
    // Only the current directory is searched: the file is not looked for along INIT or PATH.
    unsetenv("INIT");
    setenv("PATH", "", 1);
    fuzz_reset();
    fuzz_write("kwtools.ini", data, size);
    read_init_file();
    fuzz_command("SET");
    fuzz_command("LIST VARIABLES");
    return 0;
}
