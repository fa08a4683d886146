#include "formats/gif.h"

#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "formats/gif_common.h"
#include "formats/gif_lzw_decode.h"
#include "formats/gif_pass_file.h"
#include "formats/pixel_rows.h"
#include "store/file_slot.h"
#include "store/image.h"

GifState g_gif;

void gif_state_reset() {
    g_gif = GifState{};
}

namespace {

constexpr uint32_t kFileBuffer = kStreamBufferBytes;
constexpr int32_t kFileRecord = 768; // the largest colour table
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

struct GifReader;
using RowPlacer = int (*)(GifReader& r);

struct GifReader {
    LzwDecoder lzw;
    int slot; // the GIF file
    bool multiImage;
    bool multiMap;
    uint16_t screenWidth;
    uint16_t screenHeight;
    uint32_t images;       // image descriptors met
    uint32_t tables;       // colour tables met, global and local together
    uint32_t linesDecoded; // over the whole file, for the progress counter
    bool finished;
    PlaneSet planes;     // NEW's write streams
    uint8_t* screen[3];  // MULTIIMAGE: each plane's screen, screenWidth x screenHeight pixels
    Palette* localTable; // taken when the first local table is met, reused by later images
    // The image being read.
    uint16_t left;
    uint16_t top;
    uint16_t width;
    uint16_t height;
    bool interlaced;
    int pass;
    uint32_t row;
    uint32_t step;
    uint32_t screenRow;
    bool done;
    const Palette* active; // the colour table in force: the Palette or the local table
    uint8_t* line;         // one image row of indices, filled by the decoder
    RowPlacer placeRow;
    bool sorting;      // single image, interlaced: rows go through the pass file
    PassFile passFile; // the even rows until the odd ones come
    bool passReading;
};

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

int put_row(GifReader& r, const uint8_t* indices) {
    spread_row(r, indices, r.width, r.planes.lines);
    return planes_write_row(&r.planes);
}

int put_line(GifReader& r) {
    return put_row(r, r.line);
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
int put_even_row(GifReader& r) {
    if (!r.passReading) {
        const int rc = pass_file_start_reading(&r.passFile);
        if (rc) return rc;
        r.passReading = true;
    }
    const uint8_t* even = pass_file_next(&r.passFile);
    if (!even) return kErrEof;
    return put_row(r, even);
}

// Passes 1 to 3 bring the even rows, which wait in the pass file at their place in row order; each row of
// pass 4 is written after the even row above it.
int sort_interlaced_line(GifReader& r) {
    if (r.pass < kInterlacePasses - 1) return pass_file_put(&r.passFile, r.row / 2, r.line);
    const int rc = put_even_row(r);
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
    r.done = true;
    if (r.sorting && r.height % 2 == 1) return put_even_row(r);
    return kOk;
}

// Each complete line of the decoder: placed, then the row walk moves on. Lines beyond the image's last row
// are ignored.
int place_line(void* context) {
    GifReader& r = *static_cast<GifReader*>(context);
    if (r.done) return kOk;
    int rc = r.placeRow(r);
    if (rc) return rc;
    rc = advance(r);
    if (rc) return rc;
    ++r.linesDecoded;
    show_progress(static_cast<long>(r.linesDecoded));
    return kOk;
}

// MULTIIMAGE: the whole screen in memory, every pixel the background index (in every plane, MULTIMAP too).
int make_screen_store(GifReader& r) {
    const int planes = r.multiMap ? 3 : 1;
    const uint64_t need = (uint64_t{r.screenWidth} + 4) * r.screenHeight * planes + r.screenWidth;
    if (mem_free_bytes() < need) return kErrMemory;
    const size_t bytes = size_t{r.screenWidth} * r.screenHeight;
    for (int p = 0; p < planes; ++p) {
        r.screen[p] = static_cast<uint8_t*>(mem_alloc(bytes));
        if (!r.screen[p]) return kErrMemory;
        std::memset(r.screen[p], g_gif.gifBackground, bytes);
    }
    return kOk;
}

int read_screen(GifReader& r) {
    if (fs_read(r.slot, kScreenBytes) < kScreenBytes) return kErrEof;
    const uint8_t* d = fs_current(r.slot);
    if (std::memcmp(d, "GIF", 3) != 0) return kErrFormat;
    r.screenWidth = le16(d + 6);
    r.screenHeight = le16(d + 8);
    const uint8_t packed = d[10];
    const uint8_t background = d[11];
    // A screen without pixels cannot become an image buffer.
    if (r.screenWidth == 0 || r.screenHeight == 0) return kErrFormat;
    ImageBuffer& img = img_new();
    img.width = r.screenWidth;
    img.height = r.screenHeight;
    img.planes = r.multiMap ? 3 : 1;
    img.flags = 0;
    const int resolution = (packed >> 4 & 7) + 1;
    const int bits = (packed & 7) + 1;
    const uint32_t size = 1u << bits;
    g_gif.gifBackground = background < size ? background : 0;
    if (r.multiImage) {
        const int rc = make_screen_store(r);
        if (rc) return rc;
    }
    con_print(" Screen: %u x %u, ", r.screenWidth, r.screenHeight);
    con_print("%u of %s colors\r\n", size, kResolutionTexts[resolution - 1]);
    if (!(packed & kTablePresent)) {
        for (uint32_t i = 0; i < size; ++i) {
            const uint8_t level = static_cast<uint8_t>(i * 255 / (size - 1));
            g_palette.red[i] = g_palette.green[i] = g_palette.blue[i] = level;
        }
        return kOk;
    }
    ++r.tables;
    const long tableBytes = 3 * static_cast<long>(size);
    if (fs_read(r.slot, tableBytes) < tableBytes) return kErrEof;
    const uint8_t* t = fs_current(r.slot);
    for (uint32_t i = 0; i < size; ++i) {
        g_palette.red[i] = t[3 * i];
        g_palette.green[i] = t[3 * i + 1];
        g_palette.blue[i] = t[3 * i + 2];
    }
    if (!r.multiMap) img.flags |= kFlagMapped;
    return kOk;
}

int read_local_table(GifReader& r, int bits) {
    if (++r.tables == 2 && !r.multiMap) {
        con_print("Multiple color maps found in file with MULTIMAP set to FALSE.\r\n");
        con_print("Colors in graphic will likely be incorrect.\r\n");
    }
    if (!r.localTable) {
        r.localTable = arena_record<Palette>();
        if (!r.localTable) return kErrMemory;
    }
    // A table that the end of the file cuts short keeps what it has; the raster cannot follow it anyway.
    const long got = fs_read(r.slot, 3L << bits);
    if (got == 0) return kErrEof;
    const uint8_t* t = fs_current(r.slot);
    for (long i = 0; i < got / 3; ++i) {
        r.localTable->red[i] = t[3 * i];
        r.localTable->green[i] = t[3 * i + 1];
        r.localTable->blue[i] = t[3 * i + 2];
    }
    r.active = r.localTable;
    return kOk;
}

// Without MULTIIMAGE the image is the picture: the buffer takes its size and the streams start again.
int fit_screen_to_image(GifReader& r) {
    con_print("Image size does not equal screen size, and MULTIIMAGE flag is off.\r\n");
    con_print("Adjusting screen size to match image.\r\n");
    r.screenWidth = r.width;
    r.screenHeight = r.height;
    ImageBuffer& img = img_new();
    img.width = r.width;
    img.height = r.height;
    planes_close(&r.planes);
    return planes_open(&r.planes, img, kWriteMode);
}

// The line buffer and the pass file live for this image only.
int decode_image(GifReader& r) {
    const size_t mark = mem_mark();
    r.line = static_cast<uint8_t*>(mem_alloc(r.width));
    if (!r.line) return kErrMemory;
    enter_pass(r, r.interlaced ? 0 : kNotInterlaced);
    r.done = false;
    r.passReading = false;
    r.sorting = !r.multiImage && r.interlaced;
    r.placeRow = r.multiImage ? draw_line : r.sorting ? sort_interlaced_line : put_line;
    int rc = r.sorting ? pass_file_create(&r.passFile, r.width) : kOk;
    if (rc == kOk) rc = lzw_decode(&r.lzw, r.slot, r.line, r.width, place_line, &r);
    if (rc == kOk) con_print("\r\n");
    // The pass file goes whatever the decoding gave; LEAVETEMPS keeps only the plane files.
    if (r.sorting) pass_file_remove(&r.passFile, "Could not remove %s\r\n");
    mem_release(mark);
    return rc;
}

int read_image(GifReader& r) {
    if (++r.images > 1 && !r.multiImage) {
        con_print("Multiple images found with MULTIIMAGE set to FALSE.\r\n");
        con_print("Remainder of file will be skipped.\r\n");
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
        const int rc = fit_screen_to_image(r);
        if (rc) return rc;
    }
    r.interlaced = (packed & kInterlaced) != 0;
    r.active = &g_palette;
    if (packed & kTablePresent) {
        const int rc = read_local_table(r, (packed & 7) + 1);
        if (rc) return rc;
    }
    con_print("  Image: %d x %d at (%d,%d)\r\n", r.width, r.height, r.left, r.top);
    return decode_image(r);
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
            con_print("Extension block skipped, code %d\r\n", label);
            continue;
        }
        char text[256];
        std::memcpy(text, fs_current(r.slot), static_cast<size_t>(n));
        text[n] = '\0';
        con_print("Comment: %s\r\n", text);
    }
}

int read_trailer(GifReader& r) {
    r.finished = true;
    return kOk;
}

struct BlockEntry {
    int introducer;
    int (*read)(GifReader& r);
};

constexpr BlockEntry kBlocks[] = {{',', read_image}, {'!', read_extension}, {';', read_trailer}};

// Any byte that introduces no block is passed over.
int read_blocks(GifReader& r) {
    while (!r.finished) {
        const int c = fs_getc(r.slot);
        if (c < 0) {
            con_print("\rGIF terminator not found.\r\n");
            return kOk;
        }
        for (const BlockEntry& block : kBlocks) {
            if (block.introducer != c) continue;
            const int rc = block.read(r);
            if (rc) return rc;
            break;
        }
    }
    return kOk;
}

// With MULTIIMAGE the screen store goes to the planes now, row by row from the top.
int finish(GifReader& r) {
    con_print("\r\n");
    fs_close(r.slot);
    if (r.multiImage) {
        for (uint32_t y = 0; y < r.screenHeight; ++y) {
            const size_t offset = size_t{y} * r.screenWidth;
            for (int p = 0; p < r.planes.planes; ++p)
                std::memcpy(r.planes.lines[p], r.screen[p] + offset, r.screenWidth);
            const int rc = planes_write_row(&r.planes);
            if (rc) return rc;
        }
    }
    planes_close(&r.planes);
    con_print("\rDone.    \r\n");
    return kOk;
}

} // namespace

int gif_load(int argc, CommandArg* argv) {
    if (argc < 2) {
        con_print("Syntax is [G]LOAD <filename>\r\n");
        return kOk;
    }
    if (argc > 2) warn(kWarnArgsIgnored);
    GifReader* r = arena_record<GifReader>();
    void* buffer = mem_alloc(kFileBuffer + kFileRecord);
    if (!r || !buffer) return kErrMemory;
    r->multiImage = g_settings.multiImage != 0;
    r->multiMap = g_settings.multiMap != 0;
    r->slot = fs_open(build_path(g_settings.picDir, argv[1].text, "GIF"), buffer, kFileBuffer, kFileRecord,
                      kReadMode);
    if (r->slot < 0) return kErrNotFound;
    con_print("Reading %s...\r\n", g_slots[r->slot].path);
    int rc = rotate_buffers();
    if (rc) return rc;
    rc = read_screen(*r);
    if (rc) return rc;
    if ((rc = image_space_check(img_new().width, img_new().height, img_new().planes))) return rc;
    rc = planes_open(&r->planes, img_new(), kWriteMode);
    if (rc) return rc;
    rc = read_blocks(*r);
    if (rc) return rc;
    return finish(*r);
}
