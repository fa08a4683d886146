// Fuzz target of the GIF reader (GLOAD), in each of its four modes: one image or the whole screen, indices or
// colours. The modes that need settings run through a small script, since each load starts from the defaults.
#include <fstream>

#include "fuzz_load.h"

namespace {

struct Mode {
    const char* script; // nullptr: the default settings
    const char* text;
    bool wholeScreen; // MULTIIMAGE: the screen is held in memory
};

constexpr Mode kModes[] = {
    {nullptr, nullptr, false},
    {"mm.gx", "SET MULTIMAP TRUE\nGLOAD IN\n", false},
    {"mi.gx", "SET MULTIIMAGE TRUE\nGLOAD IN\n", true},
    {"mb.gx", "SET MULTIIMAGE TRUE\nSET MULTIMAP TRUE\nGLOAD IN\n", true},
};

// A screen of many megapixels only makes the whole-screen modes fill a large block: the same paths as a small
// one, so they are left out to keep the fuzzer fast.
bool screen_is_large(const uint8_t* data, size_t size) {
    if (size < 10) return false;
    const uint32_t width = data[6] | data[7] << 8;
    const uint32_t height = data[8] | data[9] << 8;
    return width * height > (1u << 20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first load also moves into the private directory where the scripts are written.
    fuzz_load(data, size, "in.gif", "GIF", "GLOAD IN");
    const bool large = screen_is_large(data, size);
    for (const Mode& mode : kModes) {
        if (!mode.script || (mode.wholeScreen && large)) continue;
        std::ofstream(mode.script, std::ios::binary | std::ios::trunc) << mode.text;
        const std::string line = std::string("RUN ") + mode.script;
        fuzz_load(data, size, "in.gif", "GIF", line.c_str());
    }
    return 0;
}
