#include "colour/map_commands.h"

#include <cstring>

#include "colour/map_bands.h"
#include "colour/map_line.h"
#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "store/image.h"
#include "store/plane_pass.h"
#include "store/plane_stream.h"

namespace {

constexpr int kEntries = 256;

// PALETTE is the number of entries to map to. The palette holds 256, so more are taken as 256; 0 or less
// leaves no colour to choose, and every pixel gets index 0 as with an empty palette.
int palette_entries() {
    const int n = g_settings.palette;
    return n < 0 ? 0 : n > kEntries ? kEntries : n;
}

void build_tree(ColourTree& tree) {
    uint8_t list[kEntries];
    const int count = palette_entries();
    for (int i = 0; i < count; ++i)
        list[i] = static_cast<uint8_t>(i);
    tree.nodeCount = 0;
    tree_build(tree, list, count);
}

// A one-plane image has no colour planes of its own: the buffer's other plane files, if any, are left over
// from an earlier image and would be mapped as if they belonged to it. Returns true after printing why.
bool refuse_one_plane(const ImageBuffer& img) {
    if (img.planes != 1) return false;
    con_print(img.flags & kFlagMapped ? "Image is already mapped.\r\n"
                                      : "Can only map full-color image.\r\n");
    return true;
}

int map_through_streams(MapState& state, PlaneStream* const* planes, PlaneStream* out) {
    const ImageBuffer& in = img_old();
    for (uint32_t line = 0; line < in.height; ++line) {
        for (int p = 0; p < 3; ++p) {
            if (ps_read_line(planes[p]) == 0) return kErrEof;
        }
        const int rc =
            map_line(state, in.width, planes[0]->data, planes[1]->data, planes[2]->data, out->data);
        if (rc) return rc;
        if (ps_write_line(out) == 0) return kErrFileIo;
        show_progress(static_cast<long>(line));
    }
    return kOk;
}

int map_lines(MapState& state) {
    const ImageBuffer& in = img_old();
    PlaneStream* planes[3];
    for (int p = 0; p < 3; ++p) {
        planes[p] = ps_open(p, in, kReadMode);
        if (!planes[p]) return kErrFileIo;
    }
    PlaneStream* out = ps_open(0, img_new(), kWriteMode);
    if (!out) return kErrFileIo;
    state.newImage = true;
    int rc = map_in_bands(state, planes, out, in.height);
    if (rc == kPassNotRun) rc = map_through_streams(state, planes, out);
    if (rc) return rc;
    for (PlaneStream* s : planes)
        ps_close(s);
    ps_close(out);
    return kOk;
}

} // namespace

// Arguments are ignored without a warning.
int cmd_map(int, CommandArg*) {
    // An empty buffer is refused before the rotation, which would otherwise put its empty header over the
    // previous image that UNDO brings back.
    if (img_new().planes == 0) return kErrEmpty;
    if (refuse_one_plane(img_new())) return kOk;
    const size_t mark = mem_mark();
    const uint32_t needed = 6 * (uint32_t{img_new().width} + kCacheSlots) + sizeof(ColourGrid);
    if (needed > mem_free_bytes()) return kErrMemory;
    MapState* state = static_cast<MapState*>(mem_alloc(sizeof(MapState)));
    ColourCache* cache = static_cast<ColourCache*>(mem_alloc(sizeof(ColourCache)));
    ColourGrid* grid = static_cast<ColourGrid*>(mem_alloc(sizeof(ColourGrid)));
    if (!state || !cache || !grid) return kErrMemory;
    std::memset(state, 0, sizeof(MapState));
    std::memset(cache, 0, sizeof(ColourCache));
    state->cache = cache;
    state->dither = g_settings.dither != 0;
    con_print("Mapping image...\r\n");
    build_tree(state->tree);
    grid_setup(*grid, state->tree);
    state->grid = grid;
    int rc = rotate_buffers();
    if (rc) return rc;
    ImageBuffer& out = img_new();
    out.planes = 1;
    out.flags = static_cast<uint8_t>((out.flags & kFlagBottomUp) | kFlagMapped);
    rc = map_lines(*state);
    if (rc) return rc;
    con_print("\rDone.    \r\n");
    mem_release(mark);
    return kOk;
}

namespace {

// The three colour lines of an index line: each index's palette entry (all 256 entries are usable, whatever
// PALETTE says: an index stands for its entry).
void unmap_line(const uint8_t* index, uint32_t width, uint8_t* const* planes) {
    for (int p = 0; p < 3; ++p) {
        const uint8_t* entries = palette_axis(p);
        uint8_t* out = planes[p];
        for (uint32_t x = 0; x < width; ++x)
            out[x] = entries[index[x]];
    }
}

// A band: its index lines, then the lines of each plane.
int unmap_band(const BandWorker& w, int pass, uint32_t first, uint32_t count) {
    const uint32_t width = w.set->passes[pass].in[0]->width;
    const size_t bandBytes = size_t{w.set->bandLines} * width;
    int rc = band_read(w, pass, 0, first, count, w.scratch);
    if (rc) return rc;
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t* planes[3];
        for (int p = 0; p < 3; ++p)
            planes[p] = w.scratch + bandBytes * static_cast<size_t>(p + 1) + size_t{k} * width;
        unmap_line(w.scratch + size_t{k} * width, width, planes);
    }
    for (int p = 0; p < 3; ++p) {
        rc = band_write(w, pass, p, first, count, w.scratch + bandBytes * static_cast<size_t>(p + 1));
        if (rc) return rc;
    }
    return kOk;
}

int unmap_in_bands(PlaneStream* index, PlaneStream* const* planes, uint32_t height) {
    PassSet set{};
    set.passCount = 1;
    set.build = unmap_band;
    set.scratchLines = 4 * size_t{index->width};
    Pass& p = set.passes[0];
    p.in[0] = index;
    p.inputCount = 1;
    for (int i = 0; i < 3; ++i)
        p.out[i] = planes[i];
    p.outputCount = 3;
    p.lines = height;
    p.progress.steps = height;
    return pass_run(set);
}

int unmap_through_streams(PlaneStream* index, PlaneStream* const* planes, uint32_t height) {
    for (uint32_t line = 0; line < height; ++line) {
        if (ps_read_line(index) == 0) return kErrEof;
        uint8_t* lines[3] = {planes[0]->data, planes[1]->data, planes[2]->data};
        unmap_line(index->data, index->width, lines);
        for (int p = 0; p < 3; ++p) {
            if (ps_write_line(planes[p]) == 0) return kErrFileIo;
        }
        show_progress(static_cast<long>(line));
    }
    return kOk;
}

} // namespace

int cmd_unmap(int argc, CommandArg*) {
    if (!(img_new().flags & kFlagMapped)) {
        con_print("Image is not mapped.\r\n");
        return kOk;
    }
    if (argc > 1) warn(kWarnArgsIgnored);
    int rc = rotate_buffers();
    if (rc) return rc;
    const ImageBuffer& in = img_old();
    ImageBuffer& img = img_new();
    img.planes = 3;
    img.flags = static_cast<uint8_t>(img.flags & ~kFlagMapped);
    PlaneStream* index = ps_open(0, in, kReadMode);
    if (!index) return kErrFileIo;
    PlaneStream* planes[3];
    for (int p = 0; p < 3; ++p) {
        planes[p] = ps_open(p, img, kWriteMode);
        if (!planes[p]) return kErrFileIo;
    }
    con_print("Working...\r\n");
    rc = unmap_in_bands(index, planes, in.height);
    if (rc == kPassNotRun) rc = unmap_through_streams(index, planes, in.height);
    if (rc) return rc;
    ps_close(index);
    for (PlaneStream* s : planes)
        ps_close(s);
    con_print("\rDone.    \r\n");
    return kOk;
}
