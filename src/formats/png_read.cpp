#include "formats/png_codec.h"

#include <csetjmp>
#include <cstring>

#include "formats/alpha.h"
#include "formats/format_driver.h"
#include "formats/png_read_state.h"
#include "store/file_slot.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kLargestSide = 65535; // what an image buffer can hold
// Deflate codes at most 258 bytes in a length code of one bit and a distance code of one bit, so no IDAT data
// unpacks to more than 1032 times its size; a header that wants more than its file could unpack to belongs to
// a cut or forged file. The slack covers the zlib header of a very small file.
constexpr int64_t kLargestInflation = 1032;
constexpr int64_t kInflationSlack = 65536;

// The facts of each colour type, after the transformations: every depth becomes 8 bits, palette indices a
// byte each, alpha (and a tRNS colour, which becomes alpha) is put over white.
struct PngColourType {
    int type;
    uint8_t planes;
    bool mapped;
};
constexpr PngColourType kColourTypes[] = {
    {.type = PNG_COLOR_TYPE_GRAY, .planes = 1, .mapped = false},
    {.type = PNG_COLOR_TYPE_RGB, .planes = 3, .mapped = false},
    {.type = PNG_COLOR_TYPE_PALETTE, .planes = 1, .mapped = true},
    {.type = PNG_COLOR_TYPE_GRAY_ALPHA, .planes = 1, .mapped = false},
    {.type = PNG_COLOR_TYPE_RGB_ALPHA, .planes = 3, .mapped = false},
};

// The spreader of each pixel size libpng hands out after the transformations.
constexpr PixelSpread kSpreads[5] = {nullptr, spread_plane<1>, spread_grey_alpha, spread_rgb, spread_rgba};

const PngColourType* colour_type(int type) {
    for (const PngColourType& t : kColourTypes)
        if (t.type == type) return &t;
    return nullptr;
}

// libpng's input: the file, in pieces of the slot's record. A file that ends first fails the read with 4.
void read_from_slot(png_structp png, png_bytep into, size_t n) {
    PngReader& r = *static_cast<PngReader*>(png_get_io_ptr(png));
    while (n > 0) {
        const long piece = n < static_cast<size_t>(r.record) ? static_cast<long>(n) : r.record;
        if (fs_read(r.slot, piece) < piece) png_guard_fail(png, kErrEof);
        std::memcpy(into, fs_current(r.slot), static_cast<size_t>(piece));
        into += piece;
        n -= static_cast<size_t>(piece);
    }
}

// The calls into libpng that may fail, each with its own setjmp.
int read_info(PngReader& r) {
    if (setjmp(png_jmpbuf(r.png))) return png_guard_code(r.png);
    png_read_info(r.png, r.info);
    return kOk;
}

int update_info(PngReader& r) {
    if (setjmp(png_jmpbuf(r.png))) return png_guard_code(r.png);
    png_read_update_info(r.png, r.info);
    return kOk;
}

// Each sample becomes 8 bits: 16-bit ones rounded (png_set_scale_16, not the truncating strip), grey of 1, 2
// or 4 bits widened to 0..255, palette indices of fewer bits unpacked a byte each. A tRNS colour becomes
// alpha. Gamma and colour profiles are not applied: the samples are taken as they stand, as Pillow does.
void ask_for_bytes(PngReader& r, int type, int depth) {
    if (depth == 16) png_set_scale_16(r.png);
    if (depth < 8 && type == PNG_COLOR_TYPE_PALETTE) png_set_packing(r.png);
    if (depth < 8 && type == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(r.png);
    if (type != PNG_COLOR_TYPE_PALETTE && png_get_valid(r.png, r.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(r.png);
}

// Entry i of the palette is PLTE entry i put over white by tRNS entry i (opaque without one). Entries past
// the PLTE keep their colours, as after the other loaders.
void take_palette(const PngReader& r, LoadJob& job) {
    png_colorp plte = nullptr;
    int entries = 0;
    if (!png_get_PLTE(r.png, r.info, &plte, &entries)) return;
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (!png_get_tRNS(r.png, r.info, &alpha, &alphas, nullptr)) alphas = 0;
    for (int i = 0; i < entries && i < 256; ++i) {
        const uint32_t a = i < alphas ? alpha[i] : 255;
        job.palette.red[i] = over_white(plte[i].red, a);
        job.palette.green[i] = over_white(plte[i].green, a);
        job.palette.blue[i] = over_white(plte[i].blue, a);
    }
    job.newPalette = true;
}

// The rows' filtered bytes must fit what the file could unpack to.
int check_room(const PngReader& r, int depth, int channels) {
    const int64_t size = format_file_size(r.slot);
    if (size < 0) return kOk;
    const int64_t rowBytes = (int64_t{r.width} * depth * channels + 7) / 8;
    return rowBytes * r.height > kLargestInflation * size + kInflationSlack ? kErrEof : kOk;
}

int read_header(PngReader& r, LoadJob& job) {
    png_set_read_fn(r.png, &r, read_from_slot);
    png_set_user_limits(r.png, kLargestSide, kLargestSide);
    // Text, profiles, times and the like are skipped unread; tRNS and the critical chunks remain.
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    int rc = read_info(r);
    if (rc) return rc;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int type = 0;
    int interlace = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
    const PngColourType* facts = colour_type(type);
    if (!facts) return kErrFormat;
    r.width = width;
    r.height = height;
    r.interlaced = interlace == PNG_INTERLACE_ADAM7;
    rc = check_room(r, depth, png_get_channels(r.png, r.info));
    if (rc) return rc;
    ask_for_bytes(r, type, depth);
    rc = update_info(r);
    if (rc) return rc;
    r.pixelBytes = png_get_channels(r.png, r.info);
    if (r.pixelBytes > 4 || png_get_rowbytes(r.png, r.info) != size_t{r.width} * r.pixelBytes)
        return kErrFormat;
    r.spread = kSpreads[r.pixelBytes];
    if (facts->mapped) take_palette(r, job);
    job.header = ImageHeader{static_cast<uint16_t>(r.width), static_cast<uint16_t>(r.height), facts->planes,
                             static_cast<uint8_t>(facts->mapped ? kFlagMapped : 0)};
    return kOk;
}

int read_in_order(PngReader& r, RowSink& sink) {
    for (uint32_t y = 0; y < r.height; ++y) {
        int rc = png_next_row(r, r.row);
        if (rc) return rc;
        uint8_t* const* lines = sink_row(&sink, y);
        if (!lines) return kErrFileIo;
        r.spread(r.row, r.width, lines, 0);
        rc = sink_write(&sink);
        if (rc) return rc;
        r.report.progress(static_cast<long>(y));
    }
    return kOk;
}

uint32_t be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

} // namespace

int png_next_row(PngReader& r, uint8_t* into) {
    if (setjmp(png_jmpbuf(r.png))) return png_guard_code(r.png);
    png_read_row(r.png, into, nullptr);
    return kOk;
}

int png_read_header(LoadJob& job) {
    PngReader* r = arena_record<PngReader>();
    if (!r) return kErrMemory;
    job.state = r;
    r->slot = job.slots[0];
    r->record = g_slots[r->slot].recordSize;
    r->report = job.report;
    r->png = png_guard_read_struct(&r->failure);
    if (!r->png) return kErrMemory;
    r->info = png_create_info_struct(r->png);
    if (!r->info) return kErrMemory;
    return read_header(*r, job);
}

// The row buffer is taken here, once the header has been accepted and the buffers have rotated.
int png_read_raster(LoadJob& job, RowSink& sink) {
    PngReader& r = *static_cast<PngReader*>(job.state);
    r.row = static_cast<uint8_t*>(mem_alloc(size_t{r.width} * r.pixelBytes));
    if (!r.row) return kErrMemory;
    return r.interlaced ? png_read_interlaced(r, sink) : read_in_order(r, sink);
}

void png_release_load(LoadJob& job) {
    PngReader* r = static_cast<PngReader*>(job.state);
    if (r && r->png) png_destroy_read_struct(&r->png, r->info ? &r->info : nullptr, nullptr);
}

bool png_file_signature(const uint8_t* head, long length) {
    return length >= 8 && std::memcmp(head, kSignature, 8) == 0;
}

// DIR's line from IHDR, the first chunk: size, colour type, bits a sample, and an I for an interlaced file.
void png_describe(const DirEntry& e, char* text, size_t size) {
    static constexpr const char* kTypeLabels[7] = {"Gray", "?", "RGB", "Map", "GrayA", "?", "RGBA"};
    if (e.length < 29 || std::memcmp(e.header + 12, "IHDR", 4) != 0) return;
    const uint8_t* ihdr = e.header + 16;
    const char* label = ihdr[9] < 7 ? kTypeLabels[ihdr[9]] : "?";
    buf_print(text, size, "%-8.8s%4lux%4lu %-5.5s%2ub%5ldk %1s", e.stem,
              static_cast<unsigned long>(be32(ihdr)), static_cast<unsigned long>(be32(ihdr + 4)), label,
              ihdr[8], e.kilobytes, ihdr[12] ? "I" : " ");
}
