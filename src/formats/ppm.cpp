#include "formats/ppm.h"

#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "formats/pixel_rows.h"
#include "store/file_slot.h"
#include "store/image.h"
#include "store/point_state.h"

namespace {

// One file buffer: 8,192 bytes of buffering and a record of 6,144, the largest block moved at once.
constexpr uint32_t kSlotBuffer = kStreamBufferBytes;
constexpr int32_t kRecord = 6144;
constexpr uint32_t kMaxSize = 65535;
// Numbers saturate here: far above any size or sample this reader keeps, and far below overflow.
constexpr uint32_t kNumberLimit = 1000000000;

// The facts of each type digit. Plain files write every pixel of a row but the last with `piece`, breaking
// the line where the row's text has run past `lineLimit` characters, and the last with `lastPiece`.
struct PpmType {
    int digit;
    uint8_t planes;
    bool plain;
    PixelSpread spread; // raw: a file pixel into the plane lines
    PixelGather gather; // raw: the plane lines into a file pixel
    const char* piece;
    const char* lastPiece;
    int lineLimit;
};

constexpr PpmType kPpmTypes[] = {
    {2, 1, true, spread_plane<1>, gather_plane, "%d ", "%d\n\n", 70},
    {3, 3, true, spread_rgb, gather_rgb, "%d %d %d ", "%d %d %d\n\n", 60},
    {5, 1, false, spread_plane<1>, gather_plane, nullptr, nullptr, 0},
    {6, 3, false, spread_rgb, gather_rgb, nullptr, nullptr, 0},
};

const PpmType* type_for_digit(int c) {
    for (const PpmType& t : kPpmTypes)
        if (c == '0' + t.digit) return &t;
    return nullptr;
}

const PpmType* type_for_image(int planes, bool plain) {
    for (const PpmType& t : kPpmTypes)
        if (t.planes == planes && t.plain == plain) return &t;
    return nullptr;
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
// Tab, line feed, vertical tab, form feed, carriage return and blank.
bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A "#" begins a comment that runs through the next line feed, or to the end of the file.
void skip_comment(int slot) {
    int c = fs_getc(slot);
    while (c >= 0 && c != '\n')
        c = fs_getc(slot);
}

// The next character outside comments; -1 at the end of the file.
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

struct PpmReader {
    int slot;
    const PpmType* type;
    uint32_t width;
    uint32_t height;
    uint32_t maximum;
};

// "P" and the type digit, comments allowed before each; then width, height and maximum. Raw files must have a
// maximum of 255. A plain maximum of 0 would leave nothing to scale by, and a size of 0 or above 65535 cannot
// be held in a buffer: both are refused as bad files.
int read_header(PpmReader& r) {
    if (next_char(r.slot) != 'P') return kErrFormat;
    r.type = type_for_digit(next_char(r.slot));
    if (!r.type) return kErrFormat;
    int rc = read_number(r.slot, &r.width);
    if (!rc) rc = read_number(r.slot, &r.height);
    if (!rc) rc = read_number(r.slot, &r.maximum);
    if (rc) return rc;
    if (r.width == 0 || r.width > kMaxSize || r.height == 0 || r.height > kMaxSize) return kErrFormat;
    if (r.type->plain ? r.maximum == 0 : r.maximum != 255) return kErrFormat;
    return kOk;
}

// A plain sample as a byte. With a maximum of 255 the number's low 8 bits are kept. Another maximum m scales
// v to v * 255 / m rounded to the nearest byte, so 0 stays 0 and m becomes 255; a sample above m, which the
// file should not hold, becomes 255.
int read_sample(const PpmReader& r, uint8_t* out) {
    uint32_t v = 0;
    const int rc = read_number(r.slot, &v);
    if (rc) return rc;
    const uint32_t m = r.maximum;
    if (m == 255)
        *out = static_cast<uint8_t>(v);
    else if (v >= m)
        *out = 255;
    else
        *out = static_cast<uint8_t>((uint64_t{v} * 255 + m / 2) / m);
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

int read_rows(const PpmReader& r, PlaneSet& planes) {
    for (uint32_t row = 0; row < r.height; ++row) {
        const int rc = r.type->plain
                           ? read_plain_row(r, planes.lines)
                           : read_pixel_row(r.slot, r.width, r.type->planes, r.type->spread, planes.lines);
        if (rc) return rc;
        if (planes_write_row(&planes)) return kErrFileIo;
        show_progress(row);
    }
    return kOk;
}

// Formats one pixel of a plain row in the slot's write area; the length of its text.
long format_plain_pixel(int slot, const char* format, const uint8_t* const* lines, uint32_t x, int planes) {
    char* out = reinterpret_cast<char*>(fs_current(slot));
    if (planes == 1)
        buf_print(out, kRecord, format, lines[0][x]);
    else
        buf_print(out, kRecord, format, lines[0][x], lines[1][x], lines[2][x]);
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

// Rows go out in stored order; the raster direction is not recorded, so a bottom-up image is written bottom
// row first.
int write_rows(int slot, const PpmType& type, PlaneSet& planes, const ImageBuffer& img) {
    for (uint32_t row = 0; row < img.height; ++row) {
        if (planes_read_row(&planes)) return kErrEof;
        const int rc = type.plain ? write_plain_row(slot, type, planes.lines, img.width)
                                  : write_pixel_row(slot, img.width, type.planes, type.gather, planes.lines);
        if (rc) return rc;
        show_progress(row);
    }
    return kOk;
}

// Sizes are printed unsigned: a width above 32,767 must not come out negative.
int write_header(int slot, const PpmType& type, const ImageBuffer& img) {
    char* out = reinterpret_cast<char*>(fs_current(slot));
    buf_print(out, kRecord, "P%1d\n%u %u\n255\n", type.digit, img.width, img.height);
    const long n = static_cast<long>(std::strlen(out));
    return fs_write(slot, n) == n ? kOk : kErrFileIo;
}

} // namespace

int ppm_load(int argc, CommandArg* argv) {
    if (argc < 2) {
        con_print("Syntax is LOAD <filename>\n");
        return kOk;
    }
    if (argc > 2) warn(kWarnArgsIgnored);
    void* buffer = mem_alloc(kSlotBuffer + kRecord);
    if (!buffer) return kErrMemory;
    const char* path = build_path(g_settings.picDir, argv[1].text, "PPM");
    con_print("Reading %s...\r\n", path);
    PpmReader r{};
    r.slot = fs_open(path, buffer, kSlotBuffer, kRecord, kReadMode);
    if (r.slot < 0) return kErrNotFound;
    int rc = read_header(r);
    if (rc) return rc;
    if ((rc = image_space_check(r.width, r.height, r.type->planes))) return rc;
    rc = rotate_buffers();
    if (rc) return rc;
    ImageBuffer& img = img_new();
    img.flags = 0;
    img.planes = r.type->planes;
    img.width = static_cast<uint16_t>(r.width);
    img.height = static_cast<uint16_t>(r.height);
    PlaneSet planes;
    rc = planes_open(&planes, img, kWriteMode);
    if (rc) return rc;
    rc = read_rows(r, planes);
    if (rc) return rc;
    fs_close(r.slot);
    planes_close(&planes);
    con_print("\rDone.    \r\n");
    return kOk;
}

int ppm_save(int argc, CommandArg* argv) {
    if (g_point.transformPending) return kErrPending;
    const ImageBuffer& img = img_new();
    if (img.planes == 0) return kErrEmpty;
    if (img.flags & kFlagMapped) {
        con_print("PPM format does not support mapped images.\n");
        return kOk;
    }
    if (argc > 3) warn(kWarnArgsIgnored);
    if (argc < 2) {
        con_print("Syntax is SAVE <filename> [ASCII]\n");
        return kOk;
    }
    const PpmType* type = type_for_image(img.planes, argc > 2 && argv[2].text[0] == 'A');
    if (!type) return kErrAssert;
    const char* path = build_path(g_settings.picDir, argv[1].text, "PPM");
    con_print("Writing %s...\r\n", path);
    void* buffer = mem_alloc(kSlotBuffer + kRecord);
    if (!buffer) return kErrMemory;
    const int slot = fs_open(path, buffer, kSlotBuffer, kRecord, kWriteMode);
    if (slot < 0) return kErrFileIo;
    PlaneSet planes;
    int rc = planes_open(&planes, img, kReadMode);
    if (rc) return rc;
    rc = write_header(slot, *type, img);
    if (rc) return rc;
    rc = write_rows(slot, *type, planes, img);
    if (rc) return rc;
    planes_close(&planes);
    // The last buffer reaches the disk only when the file is closed; a loss then fails the save as well.
    if (fs_close(slot) < 0) return kErrFileIo;
    con_print("\rDone.    \r\n");
    return kOk;
}
