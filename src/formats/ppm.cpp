#include "formats/ppm.h"

#include <cstring>

#include "core/console.h"
#include "formats/alpha.h"
#include "formats/pixel_rows.h"
#include "formats/ppm_reader.h"
#include "store/file_offsets.h"
#include "store/file_slot.h"
#include "store/image.h"

// The facts of each type digit. Plain files write every pixel of a row but the last with `piece`, breaking
// the line where the row's text has run past `lineLimit` characters, and the last with `lastPiece`. Bit maps
// load as grey images but are not written; PAM's planes come from its header.
struct PpmType {
    int digit;
    const char* label; // DIR's name of the type
    uint8_t planes;
    bool plain;
    PixelSpread spread = nullptr; // raw: a file pixel into the plane lines
    PixelGather gather = nullptr; // raw: the plane lines into a file pixel
    const char* piece = nullptr;
    const char* lastPiece = nullptr;
    int lineLimit = 0;
    bool bits = false; // a bit map: 1 black, 0 white, no maximum
    bool pam = false;  // the header is lines of keywords
};

namespace {

constexpr uint32_t kMaxSize = 65535;
// Numbers saturate here: far above any size or sample this reader keeps, and far below overflow.
constexpr uint32_t kNumberLimit = 1000000000;

constexpr PpmType kPpmTypes[] = {
    {.digit = 1, .label = "AscBit", .planes = 1, .plain = true, .bits = true},
    {.digit = 2,
     .label = "AscGry",
     .planes = 1,
     .plain = true,
     .spread = spread_plane<1>,
     .gather = gather_plane,
     .piece = "%d ",
     .lastPiece = "%d\n\n",
     .lineLimit = 70},
    {.digit = 3,
     .label = "AscCol",
     .planes = 3,
     .plain = true,
     .spread = spread_rgb,
     .gather = gather_rgb,
     .piece = "%d %d %d ",
     .lastPiece = "%d %d %d\n\n",
     .lineLimit = 60},
    {.digit = 4, .label = "BinBit", .planes = 1, .plain = false, .bits = true},
    {.digit = 5,
     .label = "BinGry",
     .planes = 1,
     .plain = false,
     .spread = spread_plane<1>,
     .gather = gather_plane},
    {.digit = 6, .label = "BinCol", .planes = 3, .plain = false, .spread = spread_rgb, .gather = gather_rgb},
    {.digit = 7, .label = "??????", .planes = 0, .plain = false, .pam = true},
};

// nullptr for a digit of no type.
const PpmType* type_for_digit(int c) {
    for (const PpmType& t : kPpmTypes)
        if (c == '0' + t.digit) return &t;
    return nullptr;
}

// The types the writer makes: those with a gatherer.
const PpmType* type_for_image(int planes, bool plain) {
    for (const PpmType& t : kPpmTypes)
        if (t.gather && t.planes == planes && t.plain == plain) return &t;
    return nullptr;
}

bool is_digit(int c) {
    return ppm_is_digit(c);
}
bool is_space(int c) {
    return ppm_is_space(c);
}

// A "#" begins a comment that runs through the next line feed, or to the end of the file.
void skip_comment(int slot) {
    int c = fs_getc(slot);
    while (c >= 0 && c != '\n')
        c = fs_getc(slot);
}

int next_char(int slot) {
    int c = fs_getc(slot);
    while (c == '#') {
        skip_comment(slot);
        c = fs_getc(slot);
    }
    return c;
}

// A decimal number after white space and comments. The character that ends it is consumed; when that is a
// "#", so is its comment, as a comment may follow a number directly.
// The end of the file before a digit is a cut file (4), not a number; a sign, a letter or any other character
// where a number must start makes the file unreadable (6) rather than being taken for a digit.
int read_number(int slot, uint32_t* value) {
    int c = next_char(slot);
    while (is_space(c))
        c = next_char(slot);
    if (c < 0) return kErrEof;
    if (!is_digit(c)) return kErrFormat;
    uint32_t v = 0;
    for (; is_digit(c); c = fs_getc(slot))
        v = v < kNumberLimit / 10 ? v * 10 + static_cast<uint32_t>(c - '0') : kNumberLimit;
    if (c == '#') skip_comment(slot);
    *value = v;
    return kOk;
}

struct PpmWriter {
    const PpmType* type;
};

// "P" and the type digit, comments allowed before each; then width, height and (but for bit maps) maximum, or
// PAM's keyword lines. Raw samples of a maximum above 255 take two bytes. A maximum of 0 would leave nothing
// to scale by, a raw one above 65535 has no sample size, and a size of 0 or above 65535 cannot be held in a
// buffer: all are refused as bad files.
int read_header(PpmReader& r) {
    if (next_char(r.slot) != 'P') return kErrFormat;
    r.type = type_for_digit(next_char(r.slot));
    if (!r.type) return kErrFormat;
    r.maximum = 1;
    int rc = kOk;
    if (r.type->pam) {
        rc = pam_read_header(r);
    } else {
        r.planes = r.type->planes;
        r.depth = r.planes;
        rc = read_number(r.slot, &r.width);
        if (!rc) rc = read_number(r.slot, &r.height);
        if (!rc && !r.type->bits) rc = read_number(r.slot, &r.maximum);
    }
    if (rc) return rc;
    if (r.width == 0 || r.width > kMaxSize || r.height == 0 || r.height > kMaxSize) return kErrFormat;
    if (r.maximum == 0 || (!r.type->plain && r.maximum > 65535)) return kErrFormat;
    return kOk;
}

// A plain sample as a byte. With a maximum of 255 the number's low 8 bits are kept; another is scaled.
int read_sample(const PpmReader& r, uint8_t* out) {
    uint32_t v = 0;
    const int rc = read_number(r.slot, &v);
    if (rc) return rc;
    *out = r.maximum == 255 ? static_cast<uint8_t>(v) : ppm_scale(v, r.maximum);
    return kOk;
}

int read_plain_row(const PpmReader& r, uint8_t* const* lines) {
    for (uint32_t x = 0; x < r.width; ++x)
        for (int p = 0; p < r.type->planes; ++p) {
            const int rc = read_sample(r, &lines[p][x]);
            if (rc) return rc;
        }
    return kOk;
}

// Formats one pixel of a plain row in the slot's write area; the length of its text.
long format_plain_pixel(int slot, const char* format, const uint8_t* const* lines, uint32_t x, int planes) {
    char* out = reinterpret_cast<char*>(fs_current(slot));
    if (planes == 1)
        buf_print(out, kFormatRecord, format, lines[0][x]);
    else
        buf_print(out, kFormatRecord, format, lines[0][x], lines[1][x], lines[2][x]);
    return static_cast<long>(std::strlen(out));
}

// The line-length count starts again with every row; when a pixel's text takes it past the limit, the blank
// after that pixel becomes a line feed and counting starts again.
int write_plain_row(int slot, const PpmType& type, const uint8_t* const* lines, uint32_t width) {
    int column = 0;
    for (uint32_t x = 0; x < width; ++x) {
        const bool last = x + 1 == width;
        const long n = format_plain_pixel(slot, last ? type.lastPiece : type.piece, lines, x, type.planes);
        if (!last) {
            column += static_cast<int>(n);
            if (column > type.lineLimit) {
                column = 0;
                fs_current(slot)[n - 1] = '\n';
            }
        }
        if (fs_write(slot, n) != n) return kErrFileIo;
    }
    return kOk;
}

// Sizes are printed unsigned: a width above 32,767 must not come out negative.
int write_header(int slot, const PpmType& type, const ImageBuffer& img) {
    char* out = reinterpret_cast<char*>(fs_current(slot));
    buf_print(out, kFormatRecord, "P%1d\n%u %u\n255\n", type.digit, img.width, img.height);
    const long n = static_cast<long>(std::strlen(out));
    return fs_write(slot, n) == n ? kOk : kErrFileIo;
}

} // namespace

bool ppm_is_digit(int c) {
    return c >= '0' && c <= '9';
}

bool ppm_is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int ppm_next_char(int slot) {
    return next_char(slot);
}

int ppm_read_number(int slot, uint32_t* value) {
    return read_number(slot, value);
}

// Rounded to the nearest byte, so 0 stays 0 and m becomes 255; a sample above m, which the file should not
// hold, becomes 255.
uint8_t ppm_scale(uint32_t v, uint32_t m) {
    if (v >= m) return 255;
    return static_cast<uint8_t>((uint64_t{v} * 255 + m / 2) / m);
}

int ppm_read_header(LoadJob& job) {
    PpmReader* r = arena_record<PpmReader>();
    if (!r) return kErrMemory;
    job.state = r;
    r->slot = job.slots[0];
    int rc = read_header(*r);
    if (!rc) rc = ppm_prepare_samples(*r);
    if (rc) return rc;
    job.header = ImageHeader{static_cast<uint16_t>(r->width), static_cast<uint16_t>(r->height), r->planes, 0};
    return kOk;
}

// Raw bytes of maximum 255 go to the planes as they stand; bit maps, wider or scaled samples and alpha take
// the readers of netpbm.cpp.
int ppm_read_row(LoadJob& job, uint8_t* const* lines) {
    const PpmReader& r = *static_cast<const PpmReader*>(job.state);
    if (r.type->bits) return r.type->plain ? pbm_read_plain_row(r, lines) : pbm_read_raw_row(r, lines);
    if (r.type->plain) return read_plain_row(r, lines);
    if (r.maximum == 255) return read_pixel_row(r.slot, r.width, r.depth, r.spread, lines);
    return ppm_read_scaled_row(r, lines);
}

const char* ppm_refuse(const ImageBuffer& img) {
    return (img.flags & kFlagMapped) ? "PPM format does not support mapped images.\n" : nullptr;
}

// A third argument beginning with A asks for the plain format.
int ppm_parse_save_options(int argc, CommandArg* argv, SaveJob& job) {
    job.options.plain = argc > 2 && argv[2].text[0] == 'A';
    PpmWriter* w = arena_record<PpmWriter>();
    if (!w) return kErrMemory;
    job.state = w;
    w->type = type_for_image(job.image->planes, job.options.plain);
    return w->type ? kOk : kErrAssert;
}

int ppm_write_header(SaveJob& job) {
    return write_header(job.slot, *static_cast<const PpmWriter*>(job.state)->type, *job.image);
}

// The file has no raster direction: the driver hands the rows over top row first.
int ppm_write_row(SaveJob& job, const uint8_t* const* lines) {
    const PpmType& type = *static_cast<const PpmWriter*>(job.state)->type;
    const uint32_t width = job.image->width;
    if (type.plain) return write_plain_row(job.slot, type, lines, width);
    return write_pixel_row(job.slot, width, type.planes, type.gather, lines);
}

namespace {

// The numbers of DIR's line, from the header bytes: white space and "#" comments skipped, the first character
// taken as a digit whatever it is, then digits while they follow. Reading stops at the end of the bytes.
uint16_t listed_number(const DirEntry& e, long* at) {
    long i = *at;
    while (i < e.length && (is_space(e.header[i]) || e.header[i] == '#')) {
        if (e.header[i] != '#') {
            ++i;
            continue;
        }
        while (i < e.length && e.header[i] != '\n')
            ++i;
        ++i;
    }
    uint16_t value = 0;
    if (i < e.length) value = static_cast<uint16_t>(e.header[i++] - '0');
    while (i < e.length && is_digit(e.header[i]))
        value = static_cast<uint16_t>(value * 10 + (e.header[i++] - '0'));
    *at = i;
    return value;
}

} // namespace

// The type from the digit at offset 1 (the byte before it is not examined), then width and height.
bool ppm_load_rows(const LoadJob& job, FixedRows* rows) {
    const PpmReader& r = *static_cast<const PpmReader*>(job.state);
    if (r.type->plain) return false;
    *rows = FixedRows{r.slot, fs_tell(r.slot), r.width * r.type->planes, r.type->spread, nullptr};
    return rows->first >= 0;
}

bool ppm_save_rows(const SaveJob& job, FixedRows* rows) {
    const PpmType& type = *static_cast<const PpmWriter*>(job.state)->type;
    if (type.plain) return false;
    *rows = FixedRows{job.slot, fs_tell(job.slot), uint32_t{job.image->width} * type.planes, nullptr,
                      type.gather};
    return rows->first >= 0;
}

void ppm_describe(const DirEntry& e, char* text, size_t size) {
    const char* label = "??????";
    for (const PpmType& t : kPpmTypes)
        if (e.header[1] == '0' + t.digit) label = t.label;
    long at = 2;
    const uint16_t width = listed_number(e, &at);
    const uint16_t height = listed_number(e, &at);
    buf_print(text, size, "%-8.8s%7s%5ux%4u%5ldk%6s", e.stem, label, width, height, e.kilobytes, " ");
}
