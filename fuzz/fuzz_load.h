// Shared by the fuzz targets: each input becomes a file in a private directory and is read by a command line,
// with every global record at its start-up values and the console discarded. The target works in that
// directory, so corpus and artifact paths given to libFuzzer must be absolute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "colour/grey_palette.h"
#include "formats/gif.h"
#include "core/arena.h"
#include "core/console.h"
#include "interp/dispatch.h"
#include "interp/state_records.h"
#include "interp/help.h"
#include "interp/program.h"
#include "interp/script.h"
#include "core/settings.h"
#include "interp/settings_commands.h"
#include "store/histogram_state.h"
#include "store/point_state.h"
#include "platform/dos.h"
#include "store/file_slot.h"
#include "store/image.h"

inline void fuzz_discard(void*, const char*, size_t) {}

// Once per process: a private directory to work in, removed again when the fuzzer ends normally.
inline void fuzz_start() {
    static const bool ready = [] {
        static const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("gx-fuzz-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        console_redirect_for_tests(fuzz_discard, nullptr);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::current_path(dir.parent_path(), ignored);
            std::filesystem::remove_all(dir, ignored);
        });
        return true;
    }();
    (void)ready;
}

// Every global record back to its start-up values.
inline void fuzz_reset() {
    state_reset_all();
}

inline void fuzz_write(const char* name, const uint8_t* data, size_t size) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// One command line through the dispatcher, as a script line runs; the files it left open are closed.
inline int fuzz_command(const char* line) {
    char command[256];
    std::snprintf(command, sizeof command, "%s\n", line);
    const int rc = dispatch_line(command);
    fs_close_all();
    return rc;
}

// Loads data as the file name with the command line, after FILEFORMAT is set to format.
inline int fuzz_load(const uint8_t* data, size_t size, const char* name, const char* format,
                     const char* line) {
    fuzz_start();
    fuzz_reset();
    std::strcpy(g_settings.fileFormat, format);
    fuzz_write(name, data, size);
    fuzz_command(line);
    return 0;
}
