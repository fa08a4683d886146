#include "ops/geometry_flip.h"

#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "ops/line_driver.h"

namespace {

// Reads the input backwards by seeking each line, so only one line is ever held.
int reverse_plane(PlaneStream* const* in, PlaneStream* out, int, void*) {
    const uint32_t height = img_new().height;
    for (uint32_t j = 0; j < height; ++j) {
        if (ps_seek_line(in[0], height - 1 - j) < 0) return kErrEof;
        int rc = read_line(in[0]);
        if (rc) return rc;
        std::memcpy(out->data, in[0]->data, out->width);
        rc = write_line(out);
        if (rc) return rc;
    }
    return kOk;
}

// A band: its input lines, read from the other end in one piece, then its output lines in turned order.
int reverse_band(const BandWorker& w, int pass, uint32_t first, uint32_t count) {
    const BandScratch b = band_scratch(w, pass);
    const int rc = band_read(w, pass, 0, w.set->passes[pass].lines - first - count, count, b.in);
    if (rc) return rc;
    for (uint32_t k = 0; k < count; ++k)
        std::memcpy(b.out + size_t{k} * b.outWidth, b.in + size_t{count - 1 - k} * b.inWidth, b.outWidth);
    return band_write(w, pass, 0, first, count, b.out);
}

void mirror_line(const uint8_t* const* in, uint8_t* out, uint32_t width, int, void*) {
    for (uint32_t x = 0; x < width; ++x)
        out[x] = in[0][width - 1 - x];
}

// The part both commands share: surplus arguments, an empty image, the rotation.
int begin(int argc) {
    if (argc > 1) warn(kWarnArgsIgnored);
    if (img_new().planes == 0) return kErrEmpty;
    return rotate_buffers();
}

} // namespace

int cmd_reverse(int argc, CommandArg*) {
    const int rc = begin(argc);
    if (rc) return rc;
    const ImageBuffer* inputs[] = {&img_old()};
    PlaneBands bands{};
    bands.build = reverse_band;
    bands.scratchLines = 2 * size_t{img_new().width};
    bands.quiet = true;
    const int run = run_planes(inputs, 1, reverse_plane, nullptr, &bands);
    if (run) return run;
    con_print("\rDone.    \r\n");
    img_new().flags ^= kFlagBottomUp;
    return kOk;
}

int cmd_mirror(int argc, CommandArg*) {
    const int rc = begin(argc);
    if (rc) return rc;
    con_print("Working...\r\n");
    const ImageBuffer* inputs[] = {&img_old()};
    const int run = run_lines(inputs, 1, mirror_line, nullptr);
    if (run) return run;
    con_print("\rDone.    \r\n");
    return kOk;
}
