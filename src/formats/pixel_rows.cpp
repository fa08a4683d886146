#include "formats/pixel_rows.h"

#include "core/arena.h"
#include "core/command.h"
#include "store/file_slot.h"

namespace {

// Whole pixels that fit one record of the slot.
uint32_t pixels_per_piece(int slot, uint32_t pixelBytes) {
    return static_cast<uint32_t>(g_slots[slot].recordSize) / pixelBytes;
}

} // namespace

int read_pixel_row(int slot, uint32_t width, uint32_t pixelBytes, PixelSpread spread, uint8_t* const* lines) {
    const uint32_t piece = pixels_per_piece(slot, pixelBytes);
    for (uint32_t x = 0; x < width;) {
        const uint32_t n = width - x < piece ? width - x : piece;
        const long want = static_cast<long>(n * pixelBytes);
        if (fs_read(slot, want) < want) return kErrEof;
        spread(fs_current(slot), n, lines, x);
        x += n;
    }
    return kOk;
}

int write_pixel_row(int slot, uint32_t width, uint32_t pixelBytes, PixelGather gather,
                    const uint8_t* const* lines) {
    const uint32_t piece = pixels_per_piece(slot, pixelBytes);
    for (uint32_t x = 0; x < width;) {
        const uint32_t n = width - x < piece ? width - x : piece;
        const long count = static_cast<long>(n * pixelBytes);
        gather(lines, x, n, fs_current(slot));
        if (fs_write(slot, count) != count) return kErrFileIo;
        x += n;
    }
    return kOk;
}

int planes_open(PlaneSet* set, const ImageBuffer& img, int mode) {
    *set = PlaneSet{};
    for (int p = 0; p < img.planes; ++p) {
        PlaneStream* s = ps_open(p, img, mode);
        if (!s) return kErrFileIo;
        set->streams[p] = s;
        set->lines[p] = s->data;
        set->planes = p + 1;
    }
    return kOk;
}

int planes_read_row(PlaneSet* set) {
    for (int p = 0; p < set->planes; ++p) {
        if (ps_read_line(set->streams[p]) == 0) return kErrEof;
        set->lines[p] = set->streams[p]->data;
    }
    return kOk;
}

int planes_write_row(PlaneSet* set) {
    for (int p = 0; p < set->planes; ++p) {
        if (ps_write_line(set->streams[p]) == 0) return kErrFileIo;
        set->lines[p] = set->streams[p]->data;
    }
    return kOk;
}

void planes_close(PlaneSet* set) {
    for (int p = 0; p < set->planes; ++p)
        ps_close(set->streams[p]);
    set->planes = 0;
}

int plane_largest_sample(const ImageBuffer& img, uint8_t* largest) {
    const size_t mark = mem_mark();
    PlaneStream* s = ps_open(0, img, kReadMode);
    if (!s) return kErrFileIo;
    uint8_t top = 0;
    for (uint32_t y = 0; y < img.height; ++y) {
        if (ps_read_line(s) == 0) return kErrEof;
        for (uint32_t x = 0; x < img.width; ++x)
            top = s->data[x] > top ? s->data[x] : top;
    }
    ps_close(s);
    mem_release(mark);
    *largest = top;
    return kOk;
}
