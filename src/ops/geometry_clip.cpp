#include "ops/geometry_clip.h"

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/settings.h"
#include "ops/line_driver.h"

namespace {

struct ClipBox {
    uint32_t left;
    uint32_t top;
    uint32_t bottom; // one past the last line taken
};

int clip_plane(PlaneStream* const* in, PlaneStream* out, int, void* context) {
    const ClipBox& box = *static_cast<const ClipBox*>(context);
    if (ps_seek_line(in[0], box.top) < 0) return kErrEof;
    for (uint32_t g = box.top; g < box.bottom; ++g) {
        int rc = read_line(in[0]);
        if (rc) return rc;
        std::memcpy(out->data, in[0]->data + box.left, out->width);
        rc = write_line(out);
        if (rc) return rc;
        show_progress(g);
    }
    return kOk;
}

// A band: the input lines from box.top + first, then the cut lines.
int clip_band(const BandWorker& w, int pass, uint32_t first, uint32_t count) {
    const ClipBox& box = *static_cast<const ClipBox*>(w.set->context);
    const BandScratch b = band_scratch(w, pass);
    const int rc = band_read(w, pass, 0, box.top + first, count, b.in);
    if (rc) return rc;
    for (uint32_t k = 0; k < count; ++k)
        std::memcpy(b.out + size_t{k} * b.outWidth, b.in + size_t{k} * b.inWidth + box.left, b.outWidth);
    return band_write(w, pass, 0, first, count, b.out);
}

// The counter shows input line numbers.
long clip_step(const void* context, uint32_t step) {
    return static_cast<long>(static_cast<const ClipBox*>(context)->top + step);
}

} // namespace

// Bounds are worked out in 32 bits: 16-bit sums would wrap a negative origin or a large size into a rectangle
// that starts before the image or ends before its origin. An origin outside the image or a size below 1
// leaves nothing to cut, so it is refused (9) before the buffers move.
int cmd_clip(int argc, CommandArg* argv) {
    const int32_t x = g_settings.xOrigin;
    const int32_t y = g_settings.yOrigin;
    int64_t right = kMaxImageSide;
    int64_t lower = kMaxImageSide;
    if (argc == 1 && x == 0 && y == 0) {
        con_print("No clipping bounds were specified.\r\n");
        return kOk;
    }
    if (argc == 2) {
        con_print("Syntax is CLIP [<hsize> <vsize>].  If both are omitted, image\r\n");
        con_print("is made as large as possible starting at (xorigin,yorigin).\r\n");
        return kOk;
    }
    if (argc > 3) warn(kWarnArgsIgnored);
    if (argc > 2) {
        const int32_t hsize = arg_integer(argv[1].value);
        const int32_t vsize = arg_integer(argv[2].value);
        if (hsize < 1 || vsize < 1) return kErrParam;
        right = int64_t{hsize} + x;
        lower = int64_t{vsize} + y;
    }
    const ImageBuffer& img = img_new();
    if (img.planes == 0) return kErrEmpty;
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return kErrParam;
    right = std::min<int64_t>(right, img.width);
    lower = std::min<int64_t>(lower, img.height);
    int rc = rotate_buffers();
    if (rc) return rc;
    img_new().width = static_cast<uint16_t>(right - x);
    img_new().height = static_cast<uint16_t>(lower - y);
    con_print("Working...\r\n");
    ClipBox box{static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(lower)};
    const ImageBuffer* inputs[] = {&img_old()};
    PlaneBands bands{};
    bands.build = clip_band;
    bands.scratchLines = size_t{img_old().width} + img_new().width;
    bands.progress.value = clip_step;
    bands.progress.context = &box;
    rc = run_planes(inputs, 1, clip_plane, &box, &bands);
    if (rc) return rc;
    con_print("\rDone.    \r\n");
    warn(kWarnInfoLoss);
    g_settings.xOrigin = 0;
    g_settings.yOrigin = 0;
    return kOk;
}
