// Shared by the reader fuzz targets: each input becomes a file in a private directory and is loaded by a
// command line, with every global record at its start-up values and the console discarded. The target works
// in that directory, so corpus and artifact paths given to libFuzzer must be absolute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "interp/arena.h"
#include "interp/console.h"
#include "interp/dispatch.h"
#include "interp/program.h"
#include "interp/settings.h"
#include "ops/histogram_state.h"
#include "ops/point_state.h"
#include "store/file_slot.h"
#include "store/image.h"

inline void fuzz_discard(void*, const char*, size_t) {}

// Loads data as the file name with the command line, after FILEFORMAT is set to format.
inline int fuzz_load(const uint8_t* data, size_t size, const char* name, const char* format,
                     const char* line) {
    static const bool ready = [] {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("gx-fuzz-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        console_redirect_for_tests(fuzz_discard, nullptr);
        return true;
    }();
    (void)ready;
    program_reset();
    settings_reset();
    slots_reset();
    arena_reset_for_tests();
    point_reset();
    palette_reset();
    images_reset();
    histogram_state_reset();
    std::strcpy(g_settings.fileFormat, format);
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    char command[64];
    std::snprintf(command, sizeof command, "%s\n", line);
    dispatch_line(command);
    fs_close_all();
    return 0;
}
