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
    rc = run_planes(inputs, 1, clip_plane, &box);
    if (rc) return rc;
    con_print("\rDone.    \r\n");
    warn(kWarnInfoLoss);
    g_settings.xOrigin = 0;
    g_settings.yOrigin = 0;
    return kOk;
}
