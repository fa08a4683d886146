#include "formats/raw.h"

#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "store/file_slot.h"
#include "store/histogram_state.h"
#include "store/image.h"
#include "store/plane_stream.h"
#include "store/point_state.h"

namespace {

constexpr uint32_t kSlotBuffer = kStreamBufferBytes;
constexpr const char* kPlaneExtensions[3] = {"R8", "G8", "B8"};

const char* plane_file(const char* name, int plane) {
    return build_path(g_settings.picDir, name, kPlaneExtensions[plane]);
}

// Truncated toward zero; a size that does not fit 16 bits (negative ones included) is refused rather than
// wrapped, since a wrapped size would read the file with the wrong geometry without a word.
bool size_from(float value, uint16_t* size) {
    if (!(value >= 1.0f && value < 65536.0f)) return false;
    *size = static_cast<uint16_t>(value);
    return true;
}

} // namespace

int raw_geometry(int argc, CommandArg* argv, RawGeometry* g) {
    if (!size_from(argv[2].value, &g->width) || !size_from(argv[3].value, &g->height)) return kErrParam;
    g->planes = argc > 4 && argv[4].text[0] == 'M' ? 1 : 3;
    return kOk;
}

int raw_copy_plane(int slot, int plane, bool wholeLines) {
    const ImageBuffer& img = img_new();
    PlaneStream* s = ps_open(plane, img, kWriteMode);
    if (!s) return kErrFileIo;
    const long width = img.width;
    for (uint32_t line = 0; line < img.height; ++line) {
        const long got = fs_read(slot, width);
        if (got == 0 || (wholeLines && got < width)) return kErrEof;
        std::memcpy(s->data, fs_current(slot), static_cast<size_t>(got));
        // A last line that ends early is taken whole; its missing bytes read as zeros.
        std::memset(s->data + got, 0, static_cast<size_t>(width - got));
        const long put = ps_write_line(s);
        if (put == 0 || (wholeLines && put != width)) return kErrFileIo;
    }
    ps_close(s);
    return kOk;
}

int raw_begin_image(const RawGeometry& g) {
    if (const int rc = image_space_check(g.width, g.height, g.planes)) return rc;
    const int rc = rotate_buffers();
    if (rc) return rc;
    ImageBuffer& img = img_new();
    img.width = g.width;
    img.height = g.height;
    img.flags = 0;
    img.planes = g.planes;
    return kOk;
}

// The plane files are looked for only after the rotation: a missing one leaves NEW with the new header, and
// UNDO brings the previous image back.
int raw_load(int argc, CommandArg* argv) {
    g_histogram.histogramValid = 0;
    if (argc < 4) {
        con_print("Syntax is [R]LOAD <filename> <width> <height> [COLOR | MONO].\r\n");
        return kOk;
    }
    if (argc > 5) warn(kWarnArgsIgnored);
    RawGeometry g{};
    int rc = raw_geometry(argc, argv, &g);
    if (rc) return rc;
    void* buffer = mem_alloc(size_t{g.width} + kSlotBuffer);
    if (!buffer) return kErrMemory;
    con_print("Reading %s...\r\n", argv[1].text);
    rc = raw_begin_image(g);
    if (rc) return rc;
    const size_t mark = mem_mark();
    for (int plane = 0; plane < g.planes; ++plane) {
        const int slot = fs_open(plane_file(argv[1].text, plane), buffer, kSlotBuffer, g.width, kReadMode);
        if (slot < 0) return kErrNotFound;
        rc = raw_copy_plane(slot, plane, false);
        if (rc) return rc;
        fs_close(slot);
        mem_release(mark);
    }
    return kOk;
}

// Only the planes are written: no size, palette or raster direction. A mapped image saves its index plane.
int raw_save(int argc, CommandArg* argv) {
    if (argc < 2) {
        con_print("Syntax is [R]SAVE <filename>.\r\n");
        return kOk;
    }
    if (argc > 2) warn(kWarnArgsIgnored);
    if (g_point.transformPending) return kErrPending;
    const ImageBuffer& img = img_new();
    if (img.planes == 0) return kErrEmpty;
    const size_t outer = mem_mark();
    void* buffer = mem_alloc(size_t{img.width} + kSlotBuffer);
    if (!buffer) return kErrMemory;
    con_print("Writing %s...\r\n", argv[1].text);
    const size_t inner = mem_mark();
    const long width = img.width;
    for (int plane = 0; plane < img.planes; ++plane) {
        const int slot = fs_open(plane_file(argv[1].text, plane), buffer, kSlotBuffer, img.width, kWriteMode);
        if (slot < 0) return kErrNotFound;
        PlaneStream* s = ps_open(plane, img, kReadMode);
        if (!s) return kErrFileIo;
        for (uint32_t line = 0; line < img.height; ++line) {
            if (ps_read_line(s) == 0) return kErrEof;
            std::memcpy(fs_current(slot), s->data, static_cast<size_t>(width));
            if (fs_write(slot, width) != width) return kErrFileIo;
        }
        ps_close(s);
        // The last buffer reaches the disk only here; a short write then is a lost file as much as any.
        if (fs_close(slot) < 0) return kErrFileIo;
        mem_release(inner);
    }
    mem_release(outer);
    return kOk;
}
