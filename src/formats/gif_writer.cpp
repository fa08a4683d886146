#include <cstring>

#include "core/arena.h"
#include "formats/gif.h"
#include "formats/gif_common.h"
#include "formats/gif_lzw_encode.h"
#include "formats/gif_pass_file.h"
#include "store/file_slot.h"
#include "store/image.h"

namespace {

constexpr uint32_t kWorkingBytes = 29056;
constexpr long kScreenBytes = 13;
constexpr long kDescriptorBytes = 11;
constexpr const char* kCannotRemove = "\rCould not remove %s\r\n";

struct GifWriter {
    LzwEncoder lzw;
    int slot; // the GIF file
    uint16_t width;
    uint16_t height;
    uint8_t bits; // per pixel, b
    uint8_t m;    // minimum code size
    bool mapped;
    int paletteSetting;
    bool interlaced;
    PassFile passFile; // interlaced saves only: the rows in pass order
};

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The smallest b from 1 to 8 with 2^b not below the count: 1 for no colours at all, 8 above 256.
uint8_t bits_for(uint32_t colours) {
    uint8_t b = 1;
    while (b < 8 && (1u << b) < colours)
        ++b;
    return b;
}

// The number of different byte values among the red, green and blue of the first colours Palette entries
// gives the colour resolution r, the smallest r from 1 up with 2^r not below it. PALETTE outside 0 to 256
// reads no entry that the Palette does not have; with no entries at all r is 1.
uint8_t colour_resolution(int colours) {
    const int n = colours < 0 ? 0 : colours > 256 ? 256 : colours;
    bool seen[256] = {};
    uint32_t count = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t components[3] = {g_palette.red[i], g_palette.green[i], g_palette.blue[i]};
        for (const uint8_t v : components) {
            count += seen[v] ? 0 : 1;
            seen[v] = true;
        }
    }
    return bits_for(count);
}

// A pixel value that b bits cannot hold would be written as a code that is no pixel (even the clear or the
// end code), so the file would be corrupt. When PALETTE asks for fewer than 8 bits the plane is scanned first
// and b widened to hold its largest value; the table then carries the Palette entries or grey levels those
// need.
int bits_per_pixel(const ImageBuffer& img, int paletteSetting, uint8_t* bits) {
    *bits = bits_for(paletteSetting < 0 ? 0 : static_cast<uint32_t>(paletteSetting));
    if (*bits == 8) return kOk;
    uint8_t largest = 0;
    const int rc = plane_largest_sample(img, &largest);
    if (rc) return rc;
    const uint8_t needed = bits_for(uint32_t{largest} + 1);
    if (needed > *bits) *bits = needed;
    return kOk;
}

int commit(int slot, long n) {
    return fs_write(slot, n) == n ? kOk : kErrFileIo;
}

// Screen descriptor, global colour table, image descriptor and minimum code size.
int write_header(const GifWriter& w) {
    const uint32_t size = 1u << w.bits;
    uint8_t* p = fs_current(w.slot);
    std::memcpy(p, "GIF87a", 6);
    put16(p + 6, w.width);
    put16(p + 8, w.height);
    p[10] = static_cast<uint8_t>(0x80 | (colour_resolution(w.paletteSetting) - 1) << 4 | (w.bits - 1));
    // A background index beyond the table is written as 0, as the reader would take it.
    p[11] = g_gif.gifBackground < size ? g_gif.gifBackground : 0;
    p[12] = 0;
    int rc = commit(w.slot, kScreenBytes);
    if (rc) return rc;
    p = fs_current(w.slot);
    for (uint32_t i = 0; i < size; ++i) {
        const uint8_t grey = static_cast<uint8_t>(i * 255 / (size - 1));
        p[3 * i] = w.mapped ? g_palette.red[i] : grey;
        p[3 * i + 1] = w.mapped ? g_palette.green[i] : grey;
        p[3 * i + 2] = w.mapped ? g_palette.blue[i] : grey;
    }
    rc = commit(w.slot, 3 * static_cast<long>(size));
    if (rc) return rc;
    p = fs_current(w.slot);
    p[0] = ',';
    put16(p + 1, 0);
    put16(p + 3, 0);
    put16(p + 5, w.width);
    put16(p + 7, w.height);
    p[9] = static_cast<uint8_t>((w.interlaced ? 0x40 : 0) | (w.bits - 1));
    p[10] = w.m;
    return commit(w.slot, kDescriptorBytes);
}

int encode_passes(GifWriter& w, const CodecReport& report) {
    codec_note(report, "\rEncoding...\r\n");
    int rc = pass_file_start_reading(&w.passFile);
    if (rc) return rc;
    for (uint32_t k = 0; k < w.height; ++k) {
        const uint8_t* row = pass_file_next(&w.passFile);
        if (!row) return kErrEof;
        rc = lzw_encode_row(&w.lzw, row, w.width);
        if (rc) return rc;
        report.progress(static_cast<long>(k));
    }
    pass_file_remove(&w.passFile, kCannotRemove);
    return kOk;
}

} // namespace

const char* gif_refuse(const ImageBuffer& img) {
    if (img.flags & kFlagBottomUp)
        return "Can only save top-down raster to GIF file.  Issue\r\nREVERSE command before continuing.\r\n";
    if (img.planes != 1)
        return "Can only save mono or mapped image ro GIF file.  Issue\r\nMAP or GRAY command before "
               "continuing.\r\n";
    return nullptr;
}

// Exactly one argument after the name, beginning with I, asks for an interlaced file; any other lone word is
// ignored without a warning, and with more than one the save is not interlaced.
int gif_parse_save_options(int argc, CommandArg* argv, SaveJob& job) {
    job.options.interlaced = argc == 3 && argv[2].text[0] == 'I';
    return kOk;
}

// The pass file of an interlaced save, the working memory, and the bits per pixel, which may need a look at
// every pixel.
int gif_prepare_save(SaveJob& job) {
    GifWriter* w = arena_record<GifWriter>();
    if (!w) return kErrMemory;
    job.state = w;
    const ImageBuffer& img = *job.image;
    w->passFile.slot = -1;
    w->interlaced = job.options.interlaced;
    if (w->interlaced) {
        const int rc = pass_file_create(&w->passFile, img.width);
        if (rc) return rc;
    }
    if (mem_free_bytes() < 2 * (uint32_t{img.width} + kWorkingBytes)) return kErrMemory;
    w->width = img.width;
    w->height = img.height;
    w->mapped = (img.flags & kFlagMapped) != 0;
    w->paletteSetting = job.paletteSetting;
    const int rc = bits_per_pixel(img, job.paletteSetting, &w->bits);
    w->m = w->bits < 2 ? 2 : w->bits;
    return rc;
}

int gif_write_header(SaveJob& job) {
    GifWriter& w = *static_cast<GifWriter*>(job.state);
    w.slot = job.slot;
    const int rc = write_header(w);
    if (rc) return rc;
    codec_note(job.report, w.interlaced ? "Interlacing...\r\n" : "Encoding...\r\n");
    return lzw_encode_start(&w.lzw, w.slot, w.m);
}

// Each row is encoded as it comes, or for an interlaced save put at its place in pass order and encoded once
// all are sorted.
int gif_write_raster(SaveJob& job, RowSource& source) {
    GifWriter& w = *static_cast<GifWriter*>(job.state);
    for (uint32_t y = 0; y < w.height; ++y) {
        const uint8_t* const* lines = source_row(&source);
        if (!lines) return kErrEof;
        const int rc = w.interlaced ? pass_file_put(&w.passFile, interlace_position(y, w.height), lines[0])
                                    : lzw_encode_row(&w.lzw, lines[0], w.width);
        if (rc) return rc;
        job.report.progress(static_cast<long>(y));
    }
    return w.interlaced ? encode_passes(w, job.report) : kOk;
}

int gif_finish_save(SaveJob& job) {
    GifWriter& w = *static_cast<GifWriter*>(job.state);
    const int rc = lzw_encode_finish(&w.lzw);
    if (rc) return rc;
    fs_current(w.slot)[0] = ';';
    return commit(w.slot, 1);
}

// After a failure too: the pass file is of no use to anyone (after a whole save it is gone already).
void gif_release_save(SaveJob& job) {
    if (GifWriter* w = static_cast<GifWriter*>(job.state)) pass_file_remove(&w->passFile, kCannotRemove);
}
