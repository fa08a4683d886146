// Fuzz target of the GIF reader (GLOAD), in each of its four modes: one image or the whole screen, indices or
// colours. The modes that need settings run through a small script, since each load starts from the defaults.
#include <fstream>

#include "fuzz_load.h"

namespace {

struct Mode {
    const char* script; // nullptr: the default settings
    const char* text;
};

constexpr Mode kModes[] = {
    {nullptr, nullptr},
    {"mm.gx", "SET MULTIMAP TRUE\nGLOAD IN\n"},
    {"mi.gx", "SET MULTIIMAGE TRUE\nGLOAD IN\n"},
    {"mb.gx", "SET MULTIIMAGE TRUE\nSET MULTIMAP TRUE\nGLOAD IN\n"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first load also moves into the private directory where the scripts are written.
    fuzz_load(data, size, "in.gif", "GIF", "GLOAD IN");
    for (const Mode& mode : kModes) {
        if (!mode.script) continue;
        std::ofstream(mode.script, std::ios::binary | std::ios::trunc) << mode.text;
        const std::string line = std::string("RUN ") + mode.script;
        fuzz_load(data, size, "in.gif", "GIF", line.c_str());
    }
    return 0;
}
