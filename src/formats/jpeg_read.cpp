#include "formats/jpeg_codec.h"

#include <cstring>

#include "formats/format_driver.h"
#include "formats/jpeg_guard.h"
#include "formats/pixel_rows.h"
#include "platform/dos.h"
#include "store/file_slot.h"

namespace {

// A progressive or multi-scan file keeps every coefficient in memory until its last scan (libjpeg has no
// backing store here): about 2 bytes a sample, 192 MiB for an 8000 x 8000 photograph. Above this limit the
// file is refused with 2 rather than let a forged size take all the memory.
constexpr long kCoefficientMemory = 1L << 30;
// A file of thousands of tiny scans costs a decoding pass each; real encoders write a dozen or so.
constexpr int kMostScans = 1000;

// How the decoded samples become planes.
enum class JpegColour : uint8_t { kGrey, kRgb, kCmyk };

struct JpegReader {
    JpegErrors errors;
    jpeg_decompress_struct cinfo;
    JpegSource source;
    jpeg_progress_mgr progress;
    bool created;
    JpegColour colour;
    bool inverted; // Adobe's CMYK files store each sample as 255 minus the ink
    uint32_t width;
    uint8_t* row; // one decoded row, width x components
};

// libjpeg's progress calls, made all through the reading of a multi-scan file's scans before any row comes
// out (where no plane stream would see a Ctrl-C): too many scans refuse the file, and Ctrl-C stops the load.
void watch_scans(j_common_ptr cinfo) {
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMostScans)
        jpeg_guard_fail(cinfo, kErrFormat);
    if (dos_break_pending()) jpeg_guard_fail(cinfo, kErrInterrupted);
}

// The calls into libjpeg that may fail, each with its own setjmp.
int create(JpegReader& r) {
    if (setjmp(r.errors.jump)) return jpeg_guard_code(r.errors);
    jpeg_create_decompress(&r.cinfo);
    r.created = true;
    return kOk;
}

int read_markers(JpegReader& r) {
    if (setjmp(r.errors.jump)) return jpeg_guard_code(r.errors);
    jpeg_read_header(&r.cinfo, TRUE);
    return kOk;
}

int start(JpegReader& r) {
    if (setjmp(r.errors.jump)) return jpeg_guard_code(r.errors);
    jpeg_start_decompress(&r.cinfo);
    return kOk;
}

int read_scanline(JpegReader& r) {
    if (setjmp(r.errors.jump)) return jpeg_guard_code(r.errors);
    JSAMPROW rows[1] = {r.row};
    if (jpeg_read_scanlines(&r.cinfo, rows, 1) != 1) return kErrEof;
    return kOk;
}

// The arithmetic decoder takes the marker where its data ends for the end and decodes zeros from there on
// without a word (the Huffman decoder warns). A marker other than a restart met before the last row of
// blocks means the data was cut short.
bool arithmetic_data_ran_out(const jpeg_decompress_struct& cinfo) {
    const int m = cinfo.unread_marker;
    const bool restart = m >= 0xD0 && m <= 0xD7;
    return cinfo.arith_code && m != 0 && !restart && cinfo.input_iMCU_row + 1 < cinfo.total_iMCU_rows;
}

// Grey stays grey, YCbCr and RGB become RGB, CMYK and YCCK come out as CMYK for the conversion below.
int choose_colour(JpegReader& r) {
    switch (r.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        r.colour = JpegColour::kGrey;
        r.cinfo.out_color_space = JCS_GRAYSCALE;
        return kOk;
    case JCS_YCbCr:
    case JCS_RGB:
        r.colour = JpegColour::kRgb;
        r.cinfo.out_color_space = JCS_RGB;
        return kOk;
    case JCS_CMYK:
    case JCS_YCCK:
        r.colour = JpegColour::kCmyk;
        r.cinfo.out_color_space = JCS_CMYK;
        r.inverted = r.cinfo.saw_Adobe_marker != 0;
        return kOk;
    default:
        return kErrFormat;
    }
}

// A Huffman-coded file spends at least one bit on every block of a component it codes (a DC difference code),
// so one smaller than the largest component's blocks take is cut short, however large the size it announces.
// Arithmetic coding can code a flat picture in a few bytes (8000 x 8000 white in 211): it is not checked, and
// such a file is a picture of its size.
int check_room(const JpegReader& r, int slot) {
    const int64_t size = format_file_size(slot);
    if (size < 0 || r.cinfo.arith_code) return kOk;
    int64_t blocks = 0;
    for (int c = 0; c < r.cinfo.num_components; ++c) {
        const int64_t n =
            int64_t{r.cinfo.comp_info[c].width_in_blocks} * r.cinfo.comp_info[c].height_in_blocks;
        blocks = n > blocks ? n : blocks;
    }
    return size < blocks / 8 ? kErrEof : kOk;
}

int read_header(JpegReader& r, LoadJob& job) {
    int rc = create(r);
    if (rc) return rc;
    r.cinfo.mem->max_memory_to_use = kCoefficientMemory;
    r.progress.progress_monitor = watch_scans;
    r.cinfo.progress = &r.progress;
    jpeg_guard_source(&r.cinfo, &r.source, job.slots[0]);
    rc = read_markers(r);
    if (rc) return rc;
    if (r.cinfo.image_width == 0 || r.cinfo.image_height == 0 || r.cinfo.image_width > 65535 ||
        r.cinfo.image_height > 65535)
        return kErrFormat;
    rc = check_room(r, job.slots[0]);
    if (rc) return rc;
    rc = choose_colour(r);
    if (rc) return rc;
    rc = start(r);
    if (rc) return rc;
    r.width = r.cinfo.output_width;
    r.row =
        static_cast<uint8_t*>(mem_alloc(size_t{r.width} * static_cast<size_t>(r.cinfo.output_components)));
    if (!r.row) return kErrMemory;
    job.header =
        ImageHeader{static_cast<uint16_t>(r.cinfo.output_width), static_cast<uint16_t>(r.cinfo.output_height),
                    static_cast<uint8_t>(r.colour == JpegColour::kGrey ? 1 : 3), 0};
    return kOk;
}

// Ink over white paper: each colour is what its ink and the black ink leave of white, c' k' / 255 with c' and
// k' the light each lets through, rounded to the nearest level.
void spread_cmyk(const uint8_t* pixels, uint32_t count, uint8_t* const* lines, bool inverted) {
    const uint32_t flip = inverted ? 0 : 255;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + 4 * i;
        const uint32_t k = p[3] ^ flip;
        for (int c = 0; c < 3; ++c)
            lines[c][i] = static_cast<uint8_t>(((p[c] ^ flip) * k + 127) / 255);
    }
}

uint16_t be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// n bytes at offset: from the header when they lie there, else from the file.
bool bytes_at(const DirEntry& e, int64_t offset, uint8_t* into, long n) {
    if (offset + n <= e.length) {
        std::memcpy(into, e.header + offset, static_cast<size_t>(n));
        return true;
    }
    return e.readAt && e.readAt(e, offset, into, n) == n;
}

bool is_frame_marker(uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

} // namespace

int jpeg_read_header(LoadJob& job) {
    JpegReader* r = arena_record<JpegReader>();
    if (!r) return kErrMemory;
    job.state = r;
    r->cinfo.err = jpeg_guard_errors(&r->errors);
    return read_header(*r, job);
}

int jpeg_read_row(LoadJob& job, uint8_t* const* lines) {
    JpegReader& r = *static_cast<JpegReader*>(job.state);
    const int rc = read_scanline(r);
    if (rc) return rc;
    if (arithmetic_data_ran_out(r.cinfo)) return kErrEof;
    if (r.colour == JpegColour::kGrey)
        std::memcpy(lines[0], r.row, r.width);
    else if (r.colour == JpegColour::kRgb)
        spread_rgb(r.row, r.width, lines, 0);
    else
        spread_cmyk(r.row, r.width, lines, r.inverted);
    return kOk;
}

// The rows that follow the last one read (markers, the end of image) are never needed: the decoder is
// destroyed without reading them, so a file cut after its image data still loads.
void jpeg_release_load(LoadJob& job) {
    JpegReader* r = static_cast<JpegReader*>(job.state);
    if (r && r->created) jpeg_destroy_decompress(&r->cinfo);
}

bool jpeg_file_signature(const uint8_t* head, long length) {
    return length >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// DIR's line from the frame header, which may stand behind large metadata segments: size, the number of
// components as a colour label, bits a sample, and a P for a progressive file.
void jpeg_describe(const DirEntry& e, char* text, size_t size) {
    static constexpr const char* kLabels[5] = {"?", "Gray", "?", "Color", "CMYK"};
    int64_t at = 2;
    uint8_t segment[10];
    for (int markers = 0; markers < 256; ++markers) {
        if (!bytes_at(e, at, segment, 4) || segment[0] != 0xFF) return;
        if (segment[1] == 0xFF) { // fill byte before a marker
            ++at;
            continue;
        }
        if (is_frame_marker(segment[1])) {
            if (!bytes_at(e, at + 4, segment + 4, 6)) return;
            const uint8_t components = segment[9];
            buf_print(text, size, "%-8.8s%4ux%4u %-5.5s%2ub%5ldk %1s", e.stem, be16(segment + 7),
                      be16(segment + 5), components <= 4 ? kLabels[components] : "?", segment[4], e.kilobytes,
                      segment[1] == 0xC2 || segment[1] == 0xC6 || segment[1] == 0xCA || segment[1] == 0xCE
                          ? "P"
                          : " ");
            return;
        }
        at += 2 + be16(segment + 2);
    }
}
