#include "formats/targa.h"

#include <cstring>

#include "formats/pixel_rows.h"
#include "formats/targa_kinds.h"
#include "store/file_offsets.h"
#include "store/file_slot.h"
#include "store/image.h"

namespace {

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
    uint32_t width;
    uint32_t left; // pixels of the current packet not yet handed out
    bool repeat;   // the packet repeats one value rather than storing each pixel
    uint8_t value[4];
};

// An image without rows or columns is refused as a bad file: no buffer can hold it.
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
    const long record = g_slots[slot].recordSize;
    while (n > 0) {
        const long piece = n < record ? n : record;
        if (fs_read(slot, piece) < piece) return kErrEof;
        n -= piece;
    }
    return kOk;
}

// File entry i goes to Palette entry first + i, so the indices of the pixels find their colours; entries
// that would land past 255 and the maps of kinds that are not mapped are read and dropped.
int read_colour_map(LoadJob& job, const TgaReader& r, const TgaHeader& h) {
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
            job.palette.red[h.mapFirst + i] = c.red;
            job.palette.green[h.mapFirst + i] = c.green;
            job.palette.blue[h.mapFirst + i] = c.blue;
        }
        job.newPalette = kept > 0;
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
int read_run_length_row(TgaReader& r, uint8_t* const* lines) {
    const TargaKind& kind = *r.kind;
    for (uint32_t x = 0; x < r.width;) {
        if (r.left == 0 && !start_packet(r)) return kErrEof;
        const uint32_t n = r.left < r.width - x ? r.left : r.width - x;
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

struct TgaWriter {
    const TgaLayout* layout;
    unsigned mapLength; // colour map entries of a mapped image
};

// Colour map entries written for a mapped image: the PALETTE setting's count, within the Palette's 256
// entries; a setting outside 1..256 writes the whole Palette. A count below the image's largest index is
// widened to reach it, since readers refuse a pixel whose index has no entry.
int map_length(const SaveJob& job, unsigned* length) {
    const int n = job.paletteSetting;
    *length = n >= 1 && n <= 256 ? static_cast<unsigned>(n) : 256u;
    if (!(job.image->flags & kFlagMapped) || *length == 256) return kOk;
    uint8_t largest = 0;
    const int rc = plane_largest_sample(*job.image, &largest);
    if (rc) return rc;
    if (largest >= *length) *length = largest + 1u;
    return kOk;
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

} // namespace

// Everything about the file that can be judged from what precedes its rows is judged here, before the
// buffers rotate, so a refused file leaves the current image current.
int tga_read_header(LoadJob& job) {
    TgaReader* r = arena_record<TgaReader>();
    if (!r) return kErrMemory;
    job.state = r;
    r->slot = job.slots[0];
    if (fs_read(r->slot, kHeaderBytes) < kHeaderBytes) return kErrEof;
    const TgaHeader h = parse_header(fs_current(r->slot));
    int rc = check_header(h, &r->kind);
    if (rc) return rc;
    r->width = h.width;
    rc = skip_bytes(r->slot, h.idLength);
    if (rc) return rc;
    rc = read_colour_map(job, *r, h);
    if (rc) return rc;
    job.header.width = h.width;
    job.header.height = h.height;
    job.header.planes = r->kind->planes;
    job.header.flags = static_cast<uint8_t>(((h.descriptor & kTopFirst) ? 0 : kFlagBottomUp) |
                                            (r->kind->mapped ? kFlagMapped : 0));
    return kOk;
}

int tga_read_row(LoadJob& job, uint8_t* const* lines) {
    TgaReader& r = *static_cast<TgaReader*>(job.state);
    if (r.kind->runLength) return read_run_length_row(r, lines);
    return read_pixel_row(r.slot, r.width, r.kind->pixelBytes, r.kind->spread, lines);
}

bool tga_load_rows(const LoadJob& job, FixedRows* rows) {
    const TgaReader& r = *static_cast<const TgaReader*>(job.state);
    if (r.kind->runLength) return false;
    *rows = FixedRows{r.slot, fs_tell(r.slot), r.width * r.kind->pixelBytes, r.kind->spread, nullptr};
    return rows->first >= 0;
}

int tga_parse_save_options(int argc, CommandArg* argv, SaveJob& job) {
    job.options.bits = 24;
    for (int i = 2; i < argc; ++i) {
        if (argv[i].text[0] == 'C')
            job.options.compressed = true;
        else
            job.options.bits = bits_value(argv[i].value);
    }
    TgaWriter* w = arena_record<TgaWriter>();
    if (!w) return kErrMemory;
    job.state = w;
    w->layout = layout_for(*job.image, job.options.bits);
    return w->layout ? kOk : kErrParam;
}

int tga_prepare_save(SaveJob& job) {
    if (job.options.compressed) {
        codec_note(job.report, "Sorry, compressed Targa file saving is not implemented in version %s.\n",
                   GX_VERSION);
        codec_note(job.report, "File will be stored uncompressed.\n");
    }
    return map_length(job, &static_cast<TgaWriter*>(job.state)->mapLength);
}

int tga_write_header(SaveJob& job) {
    const TgaWriter& w = *static_cast<const TgaWriter*>(job.state);
    const ImageBuffer& img = *job.image;
    const bool mapped = (img.flags & kFlagMapped) != 0;
    uint8_t* h = fs_current(job.slot);
    std::memset(h, 0, kHeaderBytes);
    h[1] = mapped ? 1 : 0;
    h[2] = mapped ? 1 : img.planes == 3 ? 2 : 3;
    put_le16(h + 5, mapped ? w.mapLength : 0);
    h[7] = mapped ? 24 : 0;
    put_le16(h + 12, img.width);
    put_le16(h + 14, img.height);
    h[16] = static_cast<uint8_t>(w.layout->bits);
    h[17] = static_cast<uint8_t>(w.layout->attributeBits | ((img.flags & kFlagBottomUp) ? 0 : kTopFirst));
    if (fs_write(job.slot, kHeaderBytes) != kHeaderBytes) return kErrFileIo;
    return mapped ? write_colour_map(job.slot, w.mapLength) : kOk;
}

// Rows go out in stored order: the header records the raster direction.
int tga_write_row(SaveJob& job, const uint8_t* const* lines) {
    const TgaLayout& layout = *static_cast<const TgaWriter*>(job.state)->layout;
    return write_pixel_row(job.slot, job.image->width, layout.pixelBytes, layout.gather, lines);
}

// DIR's line from the header's width, height and pixel depth; the contents are not checked.
bool tga_save_rows(const SaveJob& job, FixedRows* rows) {
    const TgaLayout& layout = *static_cast<const TgaWriter*>(job.state)->layout;
    *rows = FixedRows{job.slot, fs_tell(job.slot), uint32_t{job.image->width} * layout.pixelBytes, nullptr,
                      layout.gather};
    return rows->first >= 0;
}

void tga_describe(const DirEntry& e, char* text, size_t size) {
    const TgaHeader h = parse_header(e.header);
    if (h.depthBits == 8) {
        buf_print(text, size, "%-8.8s%4ux%4ux 256/ 256%5ldk %1s", e.stem, h.width, h.height, e.kilobytes,
                  " ");
        return;
    }
    const char* label = h.depthBits == 16 ? "32k" : "16M";
    buf_print(text, size, "%-8.8s%4ux%4ux%4s/%4s%5ldk %1s", e.stem, h.width, h.height, label, label,
              e.kilobytes, " ");
}
