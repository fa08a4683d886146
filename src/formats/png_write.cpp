#include "formats/png_codec.h"

#include <csetjmp>
#include <cstring>

#include "formats/format_driver.h"
#include "formats/format_rows.h"
#include "formats/pixel_rows.h"
#include "formats/png_bands.h"
#include "formats/png_guard.h"
#include "store/file_slot.h"
#include "store/image.h"

namespace {

constexpr int kDefaultLevel = 6; // zlib's own default: most of the gain of 9 at a fraction of the time

struct PngWriter {
    PngFailure failure; // libpng's error pointer
    png_structp png;
    png_infop info;
    int slot;
    int32_t record;
    int colourType;
    int depth;
    int entries; // palette entries written for a mapped image
    uint8_t* row;
};

// libpng's output: the file, in pieces of the slot's record. A disk that takes less fails the save with 3.
void write_to_slot(png_structp png, png_bytep data, size_t n) {
    PngWriter& w = *static_cast<PngWriter*>(png_get_io_ptr(png));
    while (n > 0) {
        const long piece = n < static_cast<size_t>(w.record) ? static_cast<long>(n) : w.record;
        std::memcpy(fs_current(w.slot), data, static_cast<size_t>(piece));
        if (fs_write(w.slot, piece) != piece) png_guard_fail(png, kErrFileIo);
        data += piece;
        n -= static_cast<size_t>(piece);
    }
}

void flush_nothing(png_structp) {}

// The calls into libpng that may fail, each with its own setjmp.
int write_info(PngWriter& w) {
    if (setjmp(png_jmpbuf(w.png))) return png_guard_code(w.png);
    png_write_info(w.png, w.info);
    return kOk;
}

int write_row(PngWriter& w, const uint8_t* row) {
    if (setjmp(png_jmpbuf(w.png))) return png_guard_code(w.png);
    png_write_row(w.png, row);
    return kOk;
}

int write_end(PngWriter& w) {
    if (setjmp(png_jmpbuf(w.png))) return png_guard_code(w.png);
    png_write_end(w.png, nullptr);
    return kOk;
}

// After IDAT chunks of our own, which libpng does not know of: the file's end without png_write_end.
int write_iend(PngWriter& w) {
    static constexpr png_byte kIend[] = {'I', 'E', 'N', 'D', 0};
    if (setjmp(png_jmpbuf(w.png))) return png_guard_code(w.png);
    png_write_chunk(w.png, kIend, nullptr, 0);
    return kOk;
}

// Fewest bits a palette index that reach every entry: 1, 2, 4 or 8.
int index_bits(int entries) {
    int bits = 1;
    while (bits < 8 && (1 << bits) < entries)
        bits *= 2;
    return bits;
}

// The image's pixels as libpng takes them: the plane's bytes, or red, green and blue side by side.
const uint8_t* file_row(const PngWriter& w, const uint8_t* const* lines, uint32_t width) {
    if (w.colourType != PNG_COLOR_TYPE_RGB) return lines[0];
    gather_rgb(lines, 0, width, w.row);
    return w.row;
}

PngRows rows_of(const PngWriter& w, const SaveJob& job, bool backwards) {
    const ImageBuffer& img = *job.image;
    return PngRows{.width = img.width,
                   .height = img.height,
                   .planes = w.colourType == PNG_COLOR_TYPE_RGB ? 3 : 1,
                   .depth = w.depth,
                   .filtered = w.colourType != PNG_COLOR_TYPE_PALETTE,
                   .level = job.options.level,
                   .backwards = backwards};
}

// What the save takes of the arena besides the bands: the file's slot, and for every plane its stream and
// the block of rows a bottom-up image is read backwards through.
size_t save_memory(const ImageBuffer& img) {
    const size_t stream = kStreamBufferBytes + img.width + 16;
    return stream * (1 + 2 * size_t{img.planes}) + static_cast<size_t>(format_record(img.width));
}

} // namespace

// Words after the name, in any order: one beginning with I asks for Adam7 interlacing, a number from 0 to 9
// is the compression level.
int png_parse_save_options(int argc, CommandArg* argv, SaveJob& job) {
    job.options.level = kDefaultLevel;
    for (int i = 2; i < argc; ++i) {
        const char* text = argv[i].text;
        if (text[0] == 'I') {
            job.options.interlaced = true;
            continue;
        }
        const float v = argv[i].value;
        if (text[0] < '0' || text[0] > '9' || v != static_cast<float>(static_cast<int>(v)) || v > 9)
            return kErrParam;
        job.options.level = static_cast<int>(v);
    }
    return kOk;
}

// A mapped image is written as a palette file whose PLTE reaches PALETTE entries and every index the image
// uses, so that no index of the file is without a colour.
int png_prepare_save(SaveJob& job) {
    PngWriter* w = arena_record<PngWriter>();
    if (!w) return kErrMemory;
    job.state = w;
    const ImageBuffer& img = *job.image;
    w->colourType = img.planes == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
    w->depth = 8;
    if (img.flags & kFlagMapped) {
        uint8_t largest = 0;
        const int rc = plane_largest_sample(img, &largest);
        if (rc) return rc;
        const int setting = job.paletteSetting < 1 ? 1 : job.paletteSetting > 256 ? 256 : job.paletteSetting;
        w->entries = largest + 1 > setting ? largest + 1 : setting;
        w->colourType = PNG_COLOR_TYPE_PALETTE;
        w->depth = index_bits(w->entries);
    }
    w->row = static_cast<uint8_t*>(mem_alloc(size_t{img.width} * 3));
    if (!w->row) return kErrMemory;
    // Found short before anything is written.
    if (!job.options.interlaced &&
        mem_free_bytes() < save_memory(img) + png_bands_memory(rows_of(*w, job, false)))
        return kErrMemory;
    return kOk;
}

int png_write_header(SaveJob& job) {
    PngWriter& w = *static_cast<PngWriter*>(job.state);
    w.slot = job.slot;
    w.record = g_slots[job.slot].recordSize;
    w.png = png_guard_write_struct(&w.failure);
    if (!w.png) return kErrMemory;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return kErrMemory;
    png_set_write_fn(w.png, &w, write_to_slot, flush_nothing);
    png_set_compression_level(w.png, job.options.level);
    const ImageBuffer& img = *job.image;
    png_set_IHDR(w.png, w.info, img.width, img.height, w.depth, w.colourType,
                 job.options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (w.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color plte[256];
        for (int i = 0; i < w.entries; ++i)
            plte[i] = png_color{g_palette.red[i], g_palette.green[i], g_palette.blue[i]};
        png_set_PLTE(w.png, w.info, plte, w.entries);
    }
    const int rc = write_info(w);
    if (rc) return rc;
    if (w.depth < 8) png_set_packing(w.png);
    return kOk;
}

// The rows top row first: in bands for a file that is not interlaced. An interlaced file takes them once
// for every pass, libpng picking each pass's pixels, so the plane files are read again for each (the streams
// of the one before given back).
int png_write_raster(SaveJob& job, RowSource& source) {
    PngWriter& w = *static_cast<PngWriter*>(job.state);
    if (!job.options.interlaced)
        return png_write_bands(w.png, rows_of(w, job, source.backwards), source, job.report);
    const ImageBuffer& img = *job.image;
    const int passes = png_set_interlace_handling(w.png);
    const size_t mark = mem_mark();
    for (int pass = 0; pass < passes; ++pass) {
        if (pass > 0) {
            source_close(&source);
            mem_release(mark);
            const int rc = source_open(&source, img, true);
            if (rc) return rc;
        }
        for (uint32_t y = 0; y < img.height; ++y) {
            const uint8_t* const* lines = source_row(&source);
            if (!lines) return kErrEof;
            const int rc = write_row(w, file_row(w, lines, img.width));
            if (rc) return rc;
            job.report.progress(static_cast<long>(y));
        }
    }
    return kOk;
}

int png_finish_save(SaveJob& job) {
    PngWriter& w = *static_cast<PngWriter*>(job.state);
    return job.options.interlaced ? write_end(w) : write_iend(w);
}

void png_release_save(SaveJob& job) {
    PngWriter* w = static_cast<PngWriter*>(job.state);
    if (w && w->png) png_destroy_write_struct(&w->png, w->info ? &w->info : nullptr);
}
