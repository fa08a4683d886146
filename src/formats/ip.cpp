#include "formats/ip.h"

#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "formats/raw.h"
#include "store/file_slot.h"
#include "store/histogram_state.h"

namespace {
constexpr uint32_t kSlotBuffer = 8192;
} // namespace

// Plane 0's lines, then plane 1's and plane 2's for a colour image, all in one file. Unlike RLOAD the file is
// opened before the rotation, so a missing file leaves the buffers as they were.
int ip_load(int argc, CommandArg* argv) {
    g_histogram.histogramValid = 0;
    if (argc < 4) {
        con_print("Syntax is LOAD <filename> <width> <height> [COLOR | MONO].\r\n");
        return kOk;
    }
    if (argc > 5) warn(kWarnArgsIgnored);
    RawGeometry g{};
    int rc = raw_geometry(argc, argv, &g);
    if (rc) return rc;
    void* buffer = mem_alloc(size_t{g.width} + kSlotBuffer);
    if (!buffer) return kErrMemory;
    const int slot =
        fs_open(build_path(g_settings.picDir, argv[1].text, "IP"), buffer, kSlotBuffer, g.width, kReadMode);
    if (slot < 0) return kErrNotFound;
    con_print("Reading %s...\r\n", g_slots[slot].path);
    rc = raw_begin_image(g);
    if (rc) return rc;
    const size_t mark = mem_mark();
    for (int plane = 0; plane < g.planes; ++plane) {
        rc = raw_copy_plane(slot, plane, false);
        if (rc) return rc;
        mem_release(mark);
    }
    fs_close(slot);
    return kOk;
}
