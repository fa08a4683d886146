// Where each decoded GIF line goes: the next row of NEW, the pass file of an interlaced image, or the screen
// store of MULTIIMAGE; the row walk through the interlace passes.
#include <cstring>

#include "core/arena.h"
#include "formats/gif.h"
#include "formats/gif_common.h"
#include "formats/gif_read_state.h"

namespace {

// Fills plane lines with a row of indices: the indices themselves, or with MULTIMAP their colours.
void spread_row(const GifReader& r, const uint8_t* indices, uint32_t n, uint8_t* const* dest) {
    if (!r.multiMap) {
        std::memcpy(dest[0], indices, n);
        return;
    }
    const Palette& t = *r.active;
    for (uint32_t x = 0; x < n; ++x) {
        const uint8_t p = indices[x];
        dest[0][x] = t.red[p];
        dest[1][x] = t.green[p];
        dest[2][x] = t.blue[p];
    }
}

int put_row(GifReader& r, const uint8_t* indices, uint32_t row) {
    uint8_t* const* lines = sink_row(r.sink, row);
    if (!lines) return kErrFileIo;
    spread_row(r, indices, r.width, lines);
    return sink_write(r.sink);
}

int put_line(GifReader& r) {
    return put_row(r, r.line, r.row);
}

// The rows of the image that lie outside the logical screen are dropped, and so are the columns: the screen
// store holds the screen alone.
int draw_line(GifReader& r) {
    if (r.screenRow >= r.screenHeight || r.left >= r.screenWidth) return kOk;
    const uint32_t room = uint32_t{r.screenWidth} - r.left;
    const uint32_t n = r.width < room ? r.width : room;
    const size_t offset = size_t{r.screenRow} * r.screenWidth + r.left;
    uint8_t* const dest[3] = {r.screen[0] + offset, r.multiMap ? r.screen[1] + offset : nullptr,
                              r.multiMap ? r.screen[2] + offset : nullptr};
    spread_row(r, r.line, n, dest);
    return kOk;
}

// The even row before the next odd one (or the last row of an odd height) comes back from the pass file.
int put_even_row(GifReader& r, uint32_t row) {
    if (!r.passReading) {
        const int rc = pass_file_start_reading(&r.passFile);
        if (rc) return rc;
        r.passReading = true;
    }
    const uint8_t* even = pass_file_next(&r.passFile);
    if (!even) return kErrEof;
    return put_row(r, even, row);
}

// Passes 1 to 3 bring the even rows, which wait in the pass file at their place in row order; each row of
// pass 4 is written after the even row above it.
int sort_interlaced_line(GifReader& r) {
    if (r.pass < kInterlacePasses - 1) return pass_file_put(&r.passFile, r.row / 2, r.line);
    const int rc = put_even_row(r, r.row - 1);
    if (rc) return rc;
    return put_line(r);
}

void enter_pass(GifReader& r, int pass) {
    r.pass = pass;
    r.row = kPassTable[pass].firstRow;
    r.step = kPassTable[pass].step;
    r.screenRow = uint32_t{r.top} + r.row;
}

int advance(GifReader& r) {
    r.row += r.step;
    if (r.row < r.height) {
        r.screenRow += r.step;
        return kOk;
    }
    if (r.interlaced) {
        for (int pass = r.pass + 1; pass < kInterlacePasses; ++pass) {
            if (kPassTable[pass].firstRow >= r.height) continue;
            enter_pass(r, pass);
            return kOk;
        }
    }
    if (r.sorting && r.height % 2 == 1) return put_even_row(r, r.height - 1u);
    return kOk;
}

// Each complete line of the decoder: placed, then the row walk moves on. The decoder stops at the image's
// last line.
int place_line(void* context) {
    GifReader& r = *static_cast<GifReader*>(context);
    int rc = r.placeRow(r);
    if (rc) return rc;
    rc = advance(r);
    if (rc) return rc;
    ++r.linesDecoded;
    r.report.progress(static_cast<long>(r.linesDecoded));
    return kOk;
}

} // namespace

int gif_make_screen_store(GifReader& r) {
    const int planes = r.multiMap ? 3 : 1;
    const uint64_t need = (uint64_t{r.screenWidth} + 4) * r.screenHeight * planes + r.screenWidth;
    if (mem_free_bytes() < need) return kErrMemory;
    const size_t bytes = size_t{r.screenWidth} * r.screenHeight;
    for (int p = 0; p < planes; ++p) {
        r.screen[p] = static_cast<uint8_t*>(mem_alloc(bytes));
        if (!r.screen[p]) return kErrMemory;
        // The index itself in every plane, also with MULTIMAP.
        std::memset(r.screen[p], r.background, bytes);
    }
    return kOk;
}

// The line buffer and the pass file live for this image only.
int gif_decode_image(GifReader& r) {
    const size_t mark = mem_mark();
    r.line = static_cast<uint8_t*>(mem_alloc(r.width));
    if (!r.line) return kErrMemory;
    enter_pass(r, r.interlaced ? 0 : kNotInterlaced);
    r.passReading = false;
    r.sorting = !r.multiImage && r.interlaced;
    r.placeRow = r.multiImage ? draw_line : r.sorting ? sort_interlaced_line : put_line;
    int rc = r.sorting ? pass_file_create(&r.passFile, r.width) : kOk;
    if (rc == kOk) rc = lzw_decode(&r.lzw, r.slot, r.line, r.width, r.height, place_line, &r);
    if (rc == kOk) codec_note(r.report, "\r\n");
    // The pass file goes whatever the decoding gave; LEAVETEMPS keeps only the plane files.
    if (r.sorting) pass_file_remove(&r.passFile, "Could not remove %s\r\n");
    mem_release(mark);
    return rc;
}

int gif_write_screen(GifReader& r) {
    for (uint32_t y = 0; y < r.screenHeight; ++y) {
        uint8_t* const* lines = sink_row(r.sink, y);
        if (!lines) return kErrFileIo;
        const size_t offset = size_t{y} * r.screenWidth;
        for (int p = 0; p < r.sink->planes.planes; ++p)
            std::memcpy(lines[p], r.screen[p] + offset, r.screenWidth);
        const int rc = sink_write(r.sink);
        if (rc) return rc;
    }
    return kOk;
}
