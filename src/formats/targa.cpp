#include "formats/targa.h"

#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "formats/pixel_rows.h"
#include "formats/targa_kinds.h"
#include "store/file_slot.h"
#include "store/image.h"
#include "store/point_state.h"

namespace {

// One file buffer: a stream buffer and a record of 6,144 bytes, the largest block moved at once.
constexpr uint32_t kSlotBuffer = kStreamBufferBytes;
constexpr int32_t kRecord = 6144;
constexpr long kHeaderBytes = 18;
constexpr uint8_t kTopFirst = 0x20; // descriptor bit 5: the first stored row is the top row

// The 18-byte file header; numbers are 16-bit little-endian.
struct TgaHeader {
    uint8_t idLength;     // 0: bytes of the ID field after the header
    uint8_t mapType;      // 1: a colour map follows the ID field when not 0
    uint8_t imageType;    // 2
    uint16_t mapFirst;    // 3: the palette entry of the map's first entry
    uint16_t mapLength;   // 5: entries
    uint8_t mapEntryBits; // 7
    uint16_t width;       // 12 (the origin at 8 and 10 is not used)
    uint16_t height;      // 14
    uint8_t depthBits;    // 16
    uint8_t descriptor;   // 17: bits 3-0 attribute bits per pixel, bit 5 top row first
};

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void put_le16(uint8_t* p, unsigned v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

TgaHeader parse_header(const uint8_t* b) {
    return TgaHeader{b[0], b[1],         b[2],         le16(b + 3), le16(b + 5),
                     b[7], le16(b + 12), le16(b + 14), b[16],       b[17]};
}

bool has_colour_map(const TgaHeader& h) {
    return h.mapType != 0 && h.mapLength > 0;
}

// Bytes of one colour map entry: 15-bit entries are stored in two bytes like 16-bit ones.
long map_entry_bytes(const TgaHeader& h) {
    return (h.mapEntryBits + 7) / 8;
}

// The reader's record. The run-length state outlives the row, since a packet may run on into the next one.
struct TgaReader {
    int slot;
    const TargaKind* kind;
    uint32_t left; // pixels of the current packet not yet handed out
    bool repeat;   // the packet repeats one value rather than storing each pixel
    uint8_t value[4];
};

// Everything about the file that can be judged from its header is judged before the buffers rotate, so a
// refused file leaves the current image current. An image without rows or columns is refused as a bad file:
// no buffer can hold it.
int check_header(const TgaHeader& h, const TargaKind** kind) {
    *kind = tga_find_kind(h.imageType, h.depthBits / 8);
    if (!*kind) return kErrFormat;
    if (h.width == 0 || h.height == 0) return kErrFormat;
    const long entryBytes = map_entry_bytes(h);
    if ((*kind)->mapped && has_colour_map(h) && (entryBytes > 4 || !kTgaMapEntries[entryBytes]))
        return kErrFormat;
    return kOk;
}

// Drops n bytes, in pieces that fit the slot's record.
int skip_bytes(int slot, long n) {
    while (n > 0) {
        const long piece = n < kRecord ? n : kRecord;
        if (fs_read(slot, piece) < piece) return kErrEof;
        n -= piece;
    }
    return kOk;
}

// File entry i goes to Palette entry first + i, so the indices of the pixels find their colours; entries
// that would land past 255 and the maps of kinds that are not mapped are read and dropped.
int read_colour_map(const TgaReader& r, const TgaHeader& h) {
    if (!has_colour_map(h)) return kOk;
    const long entryBytes = map_entry_bytes(h);
    long kept = 0;
    if (r.kind->mapped) {
        const TgaColourReader colour = kTgaMapEntries[entryBytes];
        const long room = h.mapFirst < 256 ? 256 - h.mapFirst : 0;
        kept = h.mapLength < room ? h.mapLength : room;
        for (long i = 0; i < kept; ++i) {
            if (fs_read(r.slot, entryBytes) < entryBytes) return kErrEof;
            const TgaColour c = colour(fs_current(r.slot));
            g_palette.red[h.mapFirst + i] = c.red;
            g_palette.green[h.mapFirst + i] = c.green;
            g_palette.blue[h.mapFirst + i] = c.blue;
        }
    }
    return skip_bytes(r.slot, (h.mapLength - kept) * entryBytes);
}

// A packet header byte h: bit 7 set, a run of (h AND 127) + 1 copies of the one value that follows; clear,
// h + 1 stored values. False when the file ends before the header or the run's value.
bool start_packet(TgaReader& r) {
    const int h = fs_getc(r.slot);
    if (h < 0) return false;
    r.left = static_cast<uint32_t>(h & 127) + 1;
    r.repeat = (h & 128) != 0;
    if (!r.repeat) return true;
    const long n = r.kind->pixelBytes;
    if (fs_read(r.slot, n) < n) return false;
    std::memcpy(r.value, fs_current(r.slot), static_cast<size_t>(n));
    return true;
}

// Each packet's share of the row goes at once: a run is spread once and copied along every plane, stored
// pixels are spread as a piece (at most 128 pixels of 4 bytes, within a record). Run-length data that ends
// before the image does is reported as a cut file (4), like a short uncompressed row, rather than taken as
// complete: the rows already decoded stay in the buffer.
int read_run_length_row(TgaReader& r, uint8_t* const* lines, uint32_t width) {
    const TargaKind& kind = *r.kind;
    for (uint32_t x = 0; x < width;) {
        if (r.left == 0 && !start_packet(r)) return kErrEof;
        const uint32_t n = r.left < width - x ? r.left : width - x;
        if (r.repeat) {
            kind.spread(r.value, 1, lines, x);
            for (int p = 0; p < kind.planes; ++p)
                std::memset(lines[p] + x + 1, lines[p][x], n - 1);
        } else {
            const long want = static_cast<long>(n * kind.pixelBytes);
            if (fs_read(r.slot, want) < want) return kErrEof;
            kind.spread(fs_current(r.slot), n, lines, x);
        }
        r.left -= n;
        x += n;
    }
    return kOk;
}

int read_rows(TgaReader& r, PlaneSet& planes, const ImageBuffer& img) {
    for (uint32_t row = 0; row < img.height; ++row) {
        const int rc = r.kind->runLength ? read_run_length_row(r, planes.lines, img.width)
                                         : read_pixel_row(r.slot, img.width, r.kind->pixelBytes,
                                                          r.kind->spread, planes.lines);
        if (rc) return rc;
        if (planes_write_row(&planes)) return kErrFileIo;
        show_progress(row);
    }
    return kOk;
}

// How the writer stores a pixel of a three-plane image, by the bits asked for, or of a one-plane image.
struct TgaLayout {
    int bits;
    uint8_t pixelBytes;
    uint8_t attributeBits; // descriptor bits 3-0
    PixelGather gather;
};

// a rrrrr ggggg bbbbb from the top five bits of each sample, 16-bit little-endian; the attribute bit a is
// set, since readers take it as alpha and would show a clear bit as a transparent pixel.
void gather_555(const uint8_t* const* lines, uint32_t x, uint32_t count, uint8_t* pixels) {
    const uint8_t* red = lines[0] + x;
    const uint8_t* green = lines[1] + x;
    const uint8_t* blue = lines[2] + x;
    for (size_t i = 0; i < count; ++i)
        put_le16(pixels + 2 * i, 0x8000u | (red[i] & 248u) << 7 | (green[i] & 248u) << 2 | blue[i] >> 3);
}

constexpr TgaLayout kColourLayouts[] = {
    {16, 2, 1, gather_555},
    {24, 3, 0, gather_bgr},
    {32, 4, 8, gather_planes<4, 2, 1, 0>},
};
constexpr TgaLayout kPlaneLayout = {8, 1, 0, gather_plane};

// A three-plane image takes 16, 24 or 32 bits and nothing else: any other depth would be announced in the
// header while the rows were written otherwise. One-plane images are always stored in 8 bits, so for them the
// bits argument has no effect, and no attribute bits are announced for their pixels.
const TgaLayout* layout_for(const ImageBuffer& img, int bits) {
    if (img.planes != 3) return &kPlaneLayout;
    for (const TgaLayout& l : kColourLayouts)
        if (l.bits == bits) return &l;
    return nullptr;
}

// The bits argument cut to an integer; a value far out of range cannot name a depth and is taken as 0.
int bits_value(float v) {
    return v > -1000.0f && v < 1000.0f ? static_cast<int>(v) : 0;
}

// Colour map entries written for a mapped image: the PALETTE setting's count, within the Palette's 256
// entries; a setting outside 1..256 writes the whole Palette. A count below the image's largest index is
// widened to reach it, since readers refuse a pixel whose index has no entry.
int map_length(const ImageBuffer& img, unsigned* length) {
    const int n = g_settings.palette;
    *length = n >= 1 && n <= 256 ? static_cast<unsigned>(n) : 256u;
    if (!(img.flags & kFlagMapped) || *length == 256) return kOk;
    uint8_t largest = 0;
    const int rc = plane_largest_sample(img, &largest);
    if (rc) return rc;
    if (largest >= *length) *length = largest + 1u;
    return kOk;
}

int write_header(int slot, const ImageBuffer& img, const TgaLayout& layout, unsigned mapLength) {
    const bool mapped = (img.flags & kFlagMapped) != 0;
    uint8_t* h = fs_current(slot);
    std::memset(h, 0, kHeaderBytes);
    h[1] = mapped ? 1 : 0;
    h[2] = mapped ? 1 : img.planes == 3 ? 2 : 3;
    put_le16(h + 5, mapped ? mapLength : 0);
    h[7] = mapped ? 24 : 0;
    put_le16(h + 12, img.width);
    put_le16(h + 14, img.height);
    h[16] = static_cast<uint8_t>(layout.bits);
    h[17] = static_cast<uint8_t>(layout.attributeBits | ((img.flags & kFlagBottomUp) ? 0 : kTopFirst));
    return fs_write(slot, kHeaderBytes) == kHeaderBytes ? kOk : kErrFileIo;
}

int write_colour_map(int slot, unsigned n) {
    uint8_t* out = fs_current(slot);
    for (unsigned i = 0; i < n; ++i, out += 3) {
        out[0] = g_palette.blue[i];
        out[1] = g_palette.green[i];
        out[2] = g_palette.red[i];
    }
    const long bytes = 3L * n;
    return fs_write(slot, bytes) == bytes ? kOk : kErrFileIo;
}

int write_rows(int slot, PlaneSet& planes, const ImageBuffer& img, const TgaLayout& layout) {
    for (uint32_t row = 0; row < img.height; ++row) {
        if (planes_read_row(&planes)) return kErrEof;
        if (write_pixel_row(slot, img.width, layout.pixelBytes, layout.gather, planes.lines))
            return kErrFileIo;
        show_progress(row);
    }
    return kOk;
}

} // namespace

int tga_load(int argc, CommandArg* argv) {
    if (argc < 2) {
        con_print("Syntax is [T]LOAD <filename>\n");
        return kOk;
    }
    if (argc > 2) warn(kWarnArgsIgnored);
    void* buffer = mem_alloc(kSlotBuffer + kRecord);
    if (!buffer) return kErrMemory;
    const char* path = build_path(g_settings.picDir, argv[1].text, "TGA");
    con_print("Reading %s...\r\n", path);
    TgaReader r{};
    r.slot = fs_open(path, buffer, kSlotBuffer, kRecord, kReadMode);
    if (r.slot < 0) return kErrNotFound;
    if (fs_read(r.slot, kHeaderBytes) < kHeaderBytes) return kErrEof;
    const TgaHeader h = parse_header(fs_current(r.slot));
    int rc = check_header(h, &r.kind);
    if (rc) return rc;
    if ((rc = image_space_check(h.width, h.height, r.kind->planes))) return rc;
    rc = rotate_buffers();
    if (rc) return rc;
    ImageBuffer& img = img_new();
    img.flags = static_cast<uint8_t>(((h.descriptor & kTopFirst) ? 0 : kFlagBottomUp) |
                                     (r.kind->mapped ? kFlagMapped : 0));
    img.planes = r.kind->planes;
    img.width = h.width;
    img.height = h.height;
    PlaneSet planes;
    rc = planes_open(&planes, img, kWriteMode);
    if (rc) return rc;
    rc = skip_bytes(r.slot, h.idLength);
    if (rc) return rc;
    rc = read_colour_map(r, h);
    if (rc) return rc;
    rc = read_rows(r, planes, img);
    if (rc) return rc;
    fs_close(r.slot);
    planes_close(&planes);
    con_print("\rDone.    \r\n");
    return kOk;
}

int tga_save(int argc, CommandArg* argv) {
    if (g_point.transformPending) return kErrPending;
    const ImageBuffer& img = img_new();
    if (img.planes == 0) return kErrEmpty;
    if (argc > 4) warn(kWarnArgsIgnored);
    if (argc < 2) {
        con_print("Syntax is [T]SAVE <filename> [<bits>] [COMPRESSED]\n");
        return kOk;
    }
    int bits = 24;
    bool compressed = false;
    for (int i = 2; i < argc; ++i) {
        if (argv[i].text[0] == 'C')
            compressed = true;
        else
            bits = bits_value(argv[i].value);
    }
    const TgaLayout* layout = layout_for(img, bits);
    if (!layout) return kErrParam;
    if (compressed) {
        con_print("Sorry, compressed Targa file saving is not implemented in version %s.\n", GX_VERSION);
        con_print("File will be stored uncompressed.\n");
    }
    unsigned mapLength = 0;
    int rc = map_length(img, &mapLength);
    if (rc) return rc;
    const char* path = build_path(g_settings.picDir, argv[1].text, "TGA");
    con_print("Writing %s...\r\n", path);
    void* buffer = mem_alloc(kSlotBuffer + kRecord);
    if (!buffer) return kErrMemory;
    const int slot = fs_open(path, buffer, kSlotBuffer, kRecord, kWriteMode);
    if (slot < 0) return kErrFileIo;
    PlaneSet planes;
    rc = planes_open(&planes, img, kReadMode);
    if (rc) return rc;
    rc = write_header(slot, img, *layout, mapLength);
    if (rc) return rc;
    if (img.flags & kFlagMapped) {
        rc = write_colour_map(slot, mapLength);
        if (rc) return rc;
    }
    rc = write_rows(slot, planes, img, *layout);
    if (rc) return rc;
    planes_close(&planes);
    // The last buffer reaches the disk only when the file is closed; a loss then fails the save as well.
    if (fs_close(slot) < 0) return kErrFileIo;
    con_print("\rDone.    \r\n");
    return kOk;
}
