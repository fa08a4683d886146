#include "formats/jpeg_codec.h"
#include "formats/jpeg_guard.h"
#include "formats/pixel_rows.h"
#include "store/file_slot.h"
#include "store/image.h"

namespace {

constexpr int kDefaultQuality = 90;

struct JpegWriter {
    JpegErrors errors;
    jpeg_compress_struct cinfo;
    JpegDestination destination;
    bool created;
    bool mapped; // indices go out as their palette colours
    uint8_t* row;
};

// The calls into libjpeg that may fail, each with its own setjmp.
int create(JpegWriter& w) {
    if (setjmp(w.errors.jump)) return jpeg_guard_code(w.errors);
    jpeg_create_compress(&w.cinfo);
    w.created = true;
    return kOk;
}

// Baseline, 4:2:0 for colour, libjpeg's standard tables scaled to the quality: one pass over the rows, so
// nothing of the image is held (optimised tables and progressive scans would need all of it).
int start(JpegWriter& w, const ImageBuffer& img, int quality) {
    if (setjmp(w.errors.jump)) return jpeg_guard_code(w.errors);
    w.cinfo.image_width = img.width;
    w.cinfo.image_height = img.height;
    const bool grey = img.planes == 1 && !w.mapped;
    w.cinfo.input_components = grey ? 1 : 3;
    w.cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&w.cinfo);
    jpeg_set_quality(&w.cinfo, quality, TRUE);
    jpeg_start_compress(&w.cinfo, TRUE);
    return kOk;
}

int write_scanline(JpegWriter& w) {
    if (setjmp(w.errors.jump)) return jpeg_guard_code(w.errors);
    JSAMPROW rows[1] = {w.row};
    jpeg_write_scanlines(&w.cinfo, rows, 1);
    return kOk;
}

int finish(JpegWriter& w) {
    if (setjmp(w.errors.jump)) return jpeg_guard_code(w.errors);
    jpeg_finish_compress(&w.cinfo);
    return kOk;
}

void gather_palette_colours(const uint8_t* indices, uint32_t width, uint8_t* pixels) {
    for (size_t x = 0; x < width; ++x) {
        pixels[3 * x] = g_palette.red[indices[x]];
        pixels[3 * x + 1] = g_palette.green[indices[x]];
        pixels[3 * x + 2] = g_palette.blue[indices[x]];
    }
}

} // namespace

int jpeg_parse_save_options(int argc, CommandArg* argv, SaveJob& job) {
    job.options.quality = kDefaultQuality;
    if (argc < 3) return kOk;
    const float v = argv[2].value;
    const char first = argv[2].text[0];
    if (first < '0' || first > '9' || v < 1 || v > 100 || v != static_cast<float>(static_cast<int>(v)))
        return kErrParam;
    job.options.quality = static_cast<int>(v);
    return kOk;
}

int jpeg_write_header(SaveJob& job) {
    JpegWriter* w = arena_record<JpegWriter>();
    if (!w) return kErrMemory;
    job.state = w;
    const ImageBuffer& img = *job.image;
    w->mapped = (img.flags & kFlagMapped) != 0;
    w->row = static_cast<uint8_t*>(mem_alloc(size_t{img.width} * 3));
    if (!w->row) return kErrMemory;
    w->cinfo.err = jpeg_guard_errors(&w->errors);
    const int rc = create(*w);
    if (rc) return rc;
    jpeg_guard_destination(&w->cinfo, &w->destination, job.slot);
    return start(*w, img, job.options.quality);
}

// The file has no raster direction: the driver hands the rows over top row first.
int jpeg_write_row(SaveJob& job, const uint8_t* const* lines) {
    JpegWriter& w = *static_cast<JpegWriter*>(job.state);
    const uint32_t width = job.image->width;
    if (w.mapped)
        gather_palette_colours(lines[0], width, w.row);
    else if (job.image->planes == 3)
        gather_rgb(lines, 0, width, w.row);
    else
        gather_plane(lines, 0, width, w.row);
    return write_scanline(w);
}

int jpeg_finish_save(SaveJob& job) {
    return finish(*static_cast<JpegWriter*>(job.state));
}

void jpeg_release_save(SaveJob& job) {
    JpegWriter* w = static_cast<JpegWriter*>(job.state);
    if (w && w->created) jpeg_destroy_compress(&w->cinfo);
}
