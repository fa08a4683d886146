#include "formats/gif.h"

#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "formats/gif_common.h"
#include "formats/gif_lzw_encode.h"
#include "formats/gif_pass_file.h"
#include "formats/pixel_rows.h"
#include "store/file_slot.h"
#include "store/image.h"
#include "store/plane_stream.h"
#include "store/point_state.h"

namespace {

constexpr uint32_t kFileBuffer = kStreamBufferBytes;
constexpr int32_t kFileRecord = 768; // the largest colour table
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
    bool mapped;
    PassFile* passFile; // interlaced saves only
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
int bits_per_pixel(const ImageBuffer& img, uint8_t* bits) {
    *bits = bits_for(g_settings.palette < 0 ? 0 : static_cast<uint32_t>(g_settings.palette));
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
int write_header(const GifWriter& w, bool interlaced, uint8_t m) {
    const uint32_t size = 1u << w.bits;
    uint8_t* p = fs_current(w.slot);
    std::memcpy(p, "GIF87a", 6);
    put16(p + 6, w.width);
    put16(p + 8, w.height);
    p[10] = static_cast<uint8_t>(0x80 | (colour_resolution(g_settings.palette) - 1) << 4 | (w.bits - 1));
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
    p[9] = static_cast<uint8_t>((interlaced ? 0x40 : 0) | (w.bits - 1));
    p[10] = m;
    return commit(w.slot, kDescriptorBytes);
}

// Reads the plane row by row: each row is encoded, or for an interlaced save put at its place in pass order.
int read_plane(GifWriter& w, const ImageBuffer& img) {
    PlaneStream* s = ps_open(0, img, kReadMode);
    if (!s) return kErrFileIo;
    for (uint32_t y = 0; y < w.height; ++y) {
        if (ps_read_line(s) == 0) return kErrEof;
        const int rc = w.passFile ? pass_file_put(w.passFile, interlace_position(y, w.height), s->data)
                                  : lzw_encode_row(&w.lzw, s->data, w.width);
        if (rc) return rc;
        show_progress(y);
    }
    ps_close(s);
    return kOk;
}

int encode_passes(GifWriter& w) {
    con_print("\rEncoding...\r\n");
    int rc = pass_file_start_reading(w.passFile);
    if (rc) return rc;
    for (uint32_t k = 0; k < w.height; ++k) {
        const uint8_t* row = pass_file_next(w.passFile);
        if (!row) return kErrEof;
        rc = lzw_encode_row(&w.lzw, row, w.width);
        if (rc) return rc;
        show_progress(k);
    }
    pass_file_remove(w.passFile, kCannotRemove);
    return kOk;
}

int write_gif(const ImageBuffer& img, const char* name, PassFile* passFile) {
    if (mem_free_bytes() < 2 * (uint32_t{img.width} + kWorkingBytes)) return kErrMemory;
    GifWriter* w = arena_record<GifWriter>();
    void* buffer = mem_alloc(kFileBuffer + kFileRecord);
    if (!w || !buffer) return kErrMemory;
    w->width = img.width;
    w->height = img.height;
    w->mapped = (img.flags & kFlagMapped) != 0;
    w->passFile = passFile;
    int rc = bits_per_pixel(img, &w->bits);
    if (rc) return rc;
    const char* path = build_path(g_settings.picDir, name, "GIF");
    con_print("Writing %s...\r\n", path);
    w->slot = fs_open(path, buffer, kFileBuffer, kFileRecord, kWriteMode);
    if (w->slot < 0) return kErrFileIo;
    const uint8_t m = w->bits < 2 ? 2 : w->bits;
    rc = write_header(*w, passFile != nullptr, m);
    if (rc) return rc;
    con_print(passFile ? "Interlacing...\r\n" : "Encoding...\r\n");
    rc = lzw_encode_start(&w->lzw, w->slot, m);
    if (rc) return rc;
    rc = read_plane(*w, img);
    if (rc) return rc;
    if (passFile) {
        rc = encode_passes(*w);
        if (rc) return rc;
    }
    rc = lzw_encode_finish(&w->lzw);
    if (rc) return rc;
    fs_current(w->slot)[0] = ';';
    rc = commit(w->slot, 1);
    if (rc) return rc;
    // Bytes that the disk did not take at the last flush make the save fail rather than pass unnoticed.
    if (fs_close(w->slot) < 0) return kErrFileIo;
    con_print("\rDone.    \r\n");
    return kOk;
}

} // namespace

int gif_save(int argc, CommandArg* argv) {
    if (g_point.transformPending) return kErrPending;
    const ImageBuffer& img = img_new();
    if (img.planes == 0) return kErrEmpty;
    if (img.flags & kFlagBottomUp) {
        con_print("Can only save top-down raster to GIF file.  Issue\r\n");
        con_print("REVERSE command before continuing.\r\n");
        return kOk;
    }
    if (img.planes != 1) {
        con_print("Can only save mono or mapped image ro GIF file.  Issue\r\n");
        con_print("MAP or GRAY command before continuing.\r\n");
        return kOk;
    }
    if (argc < 2) {
        con_print("Syntax is [G]SAVE <filename> [INTERLACE].\r\n");
        return kOk;
    }
    const bool interlaced = argc == 3 && argv[2].text[0] == 'I';
    if (argc > 3) warn(kWarnArgsIgnored);
    if (!interlaced) return write_gif(img, argv[1].text, nullptr);
    PassFile passFile;
    int rc = pass_file_create(&passFile, img.width);
    if (rc == kOk) rc = write_gif(img, argv[1].text, &passFile);
    // After a failure too: the pass file is of no use to anyone (on success it is gone already).
    pass_file_remove(&passFile, kCannotRemove);
    return rc;
}
