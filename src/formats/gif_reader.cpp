#include <cstring>

#include "formats/gif.h"
#include "formats/gif_common.h"
#include "formats/gif_read_state.h"
#include "store/file_slot.h"

GifState g_gif;

void gif_state_reset() {
    g_gif = GifState{};
}

namespace {

constexpr long kScreenBytes = 13;
constexpr long kDescriptorBytes = 9;
constexpr int kCommentLabel = 254;

// Screen descriptor, after the six bytes of "GIF" and the version (numbers 16-bit little-endian):
//   6  2  screen width
//   8  2  screen height
//   10 1  bit 7 global colour table; bits 6-4 colour resolution - 1; bits 2-0 global table bits - 1
//   11 1  background colour index
//   12 1  not used
// Image descriptor, after its ",":
//   0 2 left, 2 2 top, 4 2 width, 6 2 height
//   8 1  bit 7 local colour table; bit 6 interlaced; bits 2-0 local table bits - 1
constexpr uint8_t kTablePresent = 0x80;
constexpr uint8_t kInterlaced = 0x40;

// The number of colours 2^(3r) of colour resolution r, as the screen report shows it.
constexpr const char* kResolutionTexts[8] = {"8", "64", "512", "4096", "32k", "256k", "2M", "16M"};

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

struct GifScreen {
    uint16_t width;
    uint16_t height;
    uint8_t packed;
    uint8_t background;
};

GifScreen parse_screen(const uint8_t* d) {
    return GifScreen{le16(d + 6), le16(d + 8), d[10], d[11]};
}

int table_bits(uint8_t packed) {
    return (packed & 7) + 1;
}

int colour_resolution(uint8_t packed) {
    return (packed >> 4 & 7) + 1;
}

// The screen descriptor and the global colour table, whose colours (or, without one, a grey ramp over its
// size) the Palette takes once the buffers have rotated.
int read_screen(GifReader& r, LoadJob& job) {
    if (fs_read(r.slot, kScreenBytes) < kScreenBytes) return kErrEof;
    const uint8_t* d = fs_current(r.slot);
    if (!gif_signature(d, kScreenBytes)) return kErrFormat;
    const GifScreen screen = parse_screen(d);
    r.screenWidth = screen.width;
    r.screenHeight = screen.height;
    // A screen without pixels cannot become an image buffer.
    if (r.screenWidth == 0 || r.screenHeight == 0) return kErrFormat;
    const uint32_t size = 1u << table_bits(screen.packed);
    r.background = screen.background < size ? screen.background : 0;
    if (r.multiImage) {
        const int rc = gif_make_screen_store(r);
        if (rc) return rc;
    }
    codec_note(r.report, " Screen: %u x %u, ", r.screenWidth, r.screenHeight);
    codec_note(r.report, "%u of %s colors\r\n", size, kResolutionTexts[colour_resolution(screen.packed) - 1]);
    job.newPalette = true;
    Palette& p = job.palette;
    r.globalTable = (screen.packed & kTablePresent) != 0;
    if (!r.globalTable) {
        for (uint32_t i = 0; i < size; ++i)
            p.red[i] = p.green[i] = p.blue[i] = static_cast<uint8_t>(i * 255 / (size - 1));
        return kOk;
    }
    ++r.tables;
    const long tableBytes = 3 * static_cast<long>(size);
    if (fs_read(r.slot, tableBytes) < tableBytes) return kErrEof;
    const uint8_t* t = fs_current(r.slot);
    for (uint32_t i = 0; i < size; ++i) {
        p.red[i] = t[3 * i];
        p.green[i] = t[3 * i + 1];
        p.blue[i] = t[3 * i + 2];
    }
    return kOk;
}

// A table that the end of the file cuts short keeps what it has; the raster cannot follow it anyway. The
// number of whole entries read goes to *entries.
int read_local_table(GifReader& r, int bits, uint32_t* entries) {
    if (++r.tables == 2 && !r.multiMap) {
        codec_note(r.report, "Multiple color maps found in file with MULTIMAP set to FALSE.\r\n");
        codec_note(r.report, "Colors in graphic will likely be incorrect.\r\n");
    }
    if (!r.localTable) {
        r.localTable = arena_record<Palette>();
        if (!r.localTable) return kErrMemory;
    }
    const long got = fs_read(r.slot, 3L << bits);
    if (got == 0) return kErrEof;
    const uint8_t* t = fs_current(r.slot);
    *entries = static_cast<uint32_t>(got / 3);
    for (uint32_t i = 0; i < *entries; ++i) {
        r.localTable->red[i] = t[3 * i];
        r.localTable->green[i] = t[3 * i + 1];
        r.localTable->blue[i] = t[3 * i + 2];
    }
    r.active = r.localTable;
    return kOk;
}

// The image's descriptor and local table; its raster is read next. Without MULTIIMAGE only the first image
// is read, and it is the picture: the buffer takes its size. A first local table when the file has no global
// one is the picture's palette (without MULTIMAP); *localEntries says how much of it the file held.
int read_image(GifReader& r, uint32_t* localEntries) {
    if (++r.images > 1 && !r.multiImage) {
        codec_note(r.report, "Multiple images found with MULTIIMAGE set to FALSE.\r\n");
        codec_note(r.report, "Remainder of file will be skipped.\r\n");
        r.finished = true;
        return kOk;
    }
    if (fs_read(r.slot, kDescriptorBytes) < kDescriptorBytes) return kErrEof;
    const uint8_t* d = fs_current(r.slot);
    r.left = le16(d);
    r.top = le16(d + 2);
    r.width = le16(d + 4);
    r.height = le16(d + 6);
    const uint8_t packed = d[8];
    // An image without pixels has no rows to walk and could not become the buffer.
    if (r.width == 0 || r.height == 0) return kErrFormat;
    if (!r.multiImage && (r.width != r.screenWidth || r.height != r.screenHeight)) {
        codec_note(r.report, "Image size does not equal screen size, and MULTIIMAGE flag is off.\r\n");
        codec_note(r.report, "Adjusting screen size to match image.\r\n");
        r.screenWidth = r.width;
        r.screenHeight = r.height;
    }
    r.interlaced = (packed & kInterlaced) != 0;
    r.active = &g_palette;
    if (packed & kTablePresent) {
        const int rc = read_local_table(r, table_bits(packed), localEntries);
        if (rc) return rc;
    }
    // Sizes print unsigned: a side above 32,767 must not come out negative.
    codec_note(r.report, "  Image: %u x %u at (%u,%u)\r\n", r.width, r.height, r.left, r.top);
    r.imageWaiting = true;
    return kOk;
}

// Every data sub-block is printed: a comment as its text, any other extension as a line naming its label.
int read_extension(GifReader& r) {
    const int label = fs_getc(r.slot);
    if (label < 0) return kErrEof;
    for (;;) {
        const int n = fs_getc(r.slot);
        if (n <= 0) return kOk;
        if (fs_read(r.slot, n) < n) return kErrEof;
        if (label != kCommentLabel) {
            codec_note(r.report, "Extension block skipped, code %d\r\n", label);
            continue;
        }
        char text[256];
        std::memcpy(text, fs_current(r.slot), static_cast<size_t>(n));
        text[n] = '\0';
        codec_note(r.report, "Comment: %s\r\n", text);
    }
}

// Reads blocks until the file is finished. The header stage stops at the first image's descriptor; the
// raster stage decodes each image as its descriptor is read. Any byte that introduces no block is passed
// over.
int read_blocks(GifReader& r, bool decode, uint32_t* localEntries) {
    for (;;) {
        if (r.imageWaiting) {
            if (!decode) return kOk;
            r.imageWaiting = false;
            const int rc = gif_decode_image(r);
            if (rc) return rc;
        }
        if (r.finished) return kOk;
        const int c = fs_getc(r.slot);
        int rc = kOk;
        if (c < 0) {
            codec_note(r.report, "\rGIF terminator not found.\r\n");
            r.finished = true;
        } else if (c == ',') {
            rc = read_image(r, localEntries);
        } else if (c == '!') {
            rc = read_extension(r);
        } else if (c == ';') {
            r.finished = true;
        }
        if (rc) return rc;
    }
}

} // namespace

// What NEW holds: without MULTIIMAGE the first image at its own size, with it the logical screen; indices
// (mapped when the file brings a colour table for them) or, with MULTIMAP, their colours in three planes.
int gif_read_header(LoadJob& job) {
    GifReader* r = arena_record<GifReader>();
    if (!r) return kErrMemory;
    job.state = r;
    r->slot = job.slots[0];
    r->multiImage = job.multiImage;
    r->multiMap = job.multiMap;
    r->report = job.report;
    int rc = read_screen(*r, job);
    if (rc) return rc;
    uint32_t localEntries = 0;
    rc = read_blocks(*r, false, &localEntries);
    if (rc) return rc;
    bool mapped = r->globalTable && !r->multiMap;
    // Indices without a global table are those of the first image's local table: it is their palette (and a
    // later GSAVE writes those colours, not grey). With MULTIMAP each image is converted through its own.
    if (!r->globalTable && !r->multiMap && r->images > 0 && r->active == r->localTable) {
        for (uint32_t i = 0; i < localEntries; ++i) {
            job.palette.red[i] = r->localTable->red[i];
            job.palette.green[i] = r->localTable->green[i];
            job.palette.blue[i] = r->localTable->blue[i];
        }
        mapped = true;
    }
    job.header = ImageHeader{r->screenWidth, r->screenHeight, static_cast<uint8_t>(r->multiMap ? 3 : 1),
                             static_cast<uint8_t>(mapped ? kFlagMapped : 0)};
    return kOk;
}

int gif_read_raster(LoadJob& job, RowSink& sink) {
    GifReader& r = *static_cast<GifReader*>(job.state);
    g_gif.gifBackground = r.background;
    r.sink = &sink;
    uint32_t localEntries = 0;
    int rc = read_blocks(r, true, &localEntries);
    if (rc) return rc;
    codec_note(r.report, "\r\n");
    return r.multiImage ? gif_write_screen(r) : kOk;
}

bool gif_signature(const uint8_t* head, long length) {
    return length >= 3 && std::memcmp(head, "GIF", 3) == 0;
}

// DIR's line from the screen descriptor: its size, the global table's colours and the colour resolution,
// named here as 2^(3r) colours in DIR's own words.
void gif_describe(const DirEntry& e, char* text, size_t size) {
    static constexpr const char* kResolutions[] = {"8", "64", "512", "4k", "32k", "256k", "2M", "16M"};
    const GifScreen screen = parse_screen(e.header);
    buf_print(text, size, "%-8.8s%4ux%4ux%4d/%4s%5ldk %1s", e.stem, screen.width, screen.height,
              1 << table_bits(screen.packed), kResolutions[colour_resolution(screen.packed) - 1], e.kilobytes,
              " ");
}
