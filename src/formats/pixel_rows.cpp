/*
 * Moves a row between a slot's file records and separate planes, one piece of whole pixels at a
 * time: reading fetches a piece and has spread split it over the planes, writing has gather
 * interleave a piece before it is committed.
 */
#include "formats/pixel_rows.h"

#include "core/command.h"
#include "store/file_slot.h"

namespace {

// Whole pixels that fit one record of the slot.
uint32_t pixels_per_piece(int slot, uint32_t pixelBytes) {
    // Rounds down so that no pixel is split between pieces: a 1024-byte record takes 341 pixels of
    // 3 bytes.
    return static_cast<uint32_t>(g_slots[slot].recordSize) / pixelBytes;
}

} // namespace

int read_pixel_row(int slot, uint32_t width, uint32_t pixelBytes, PixelSpread spread, uint8_t* const* lines) {
    const uint32_t piece = pixels_per_piece(slot, pixelBytes);
    for (uint32_t x = 0; x < width;) {
        const uint32_t n = width - x < piece ? width - x : piece;
        const long want = static_cast<long>(n * pixelBytes);
        // A short read fails the row, with earlier pieces already in lines.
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
        // fs_write gets only a count, so the pixels must already lie at fs_current.
        gather(lines, x, n, fs_current(slot));
        if (fs_write(slot, count) != count) return kErrFileIo;
        x += n;
    }
    return kOk;
}

GX_SHUFFLE_CLONES void spread_rgb(const uint8_t* pixels, uint32_t count, uint8_t* const* lines, uint32_t x) {
    spread_planes<3, 0, 1, 2>(pixels, count, lines, x);
}

GX_SHUFFLE_CLONES void spread_bgr(const uint8_t* pixels, uint32_t count, uint8_t* const* lines, uint32_t x) {
    spread_planes<3, 2, 1, 0>(pixels, count, lines, x);
}

GX_SHUFFLE_CLONES void gather_rgb(const uint8_t* const* lines, uint32_t x, uint32_t count, uint8_t* pixels) {
    gather_planes<3, 0, 1, 2>(lines, x, count, pixels);
}

// Uses the same 2, 1, 0 order as spread_bgr, for the opposite direction.
GX_SHUFFLE_CLONES void gather_bgr(const uint8_t* const* lines, uint32_t x, uint32_t count, uint8_t* pixels) {
    gather_planes<3, 2, 1, 0>(lines, x, count, pixels);
}
