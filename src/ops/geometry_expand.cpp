#include "ops/geometry_expand.h"

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "ops/line_driver.h"

namespace {

struct Expand {
    uint32_t oldHeight;
    uint8_t fill[3];
};

// The fill, with the old line (if there is one) over its start.
void expand_line(const uint8_t* old, uint32_t oldWidth, uint8_t* out, uint32_t width, uint8_t fill) {
    std::memset(out, fill, width);
    if (old) std::memcpy(out, old, oldWidth);
}

int expand_plane(PlaneStream* const* in, PlaneStream* out, int plane, void* context) {
    const Expand& e = *static_cast<const Expand*>(context);
    const uint32_t height = img_new().height;
    for (uint32_t j = 0; j < height; ++j) {
        const uint8_t* old = nullptr;
        if (j < e.oldHeight) {
            const int rc = read_line(in[0]);
            if (rc) return rc;
            old = in[0]->data;
        }
        expand_line(old, in[0]->width, out->data, out->width, e.fill[plane]);
        const int rc = write_line(out);
        if (rc) return rc;
        show_progress(j);
    }
    return kOk;
}

// A band: the old lines it holds, then its output lines.
int expand_band(const BandWorker& w, int pass, uint32_t first, uint32_t count) {
    const Expand& e = *static_cast<const Expand*>(w.set->context);
    const BandScratch b = band_scratch(w, pass);
    const uint32_t held = first >= e.oldHeight ? 0 : std::min(count, e.oldHeight - first);
    if (held) {
        const int rc = band_read(w, pass, 0, first, held, b.in);
        if (rc) return rc;
    }
    const uint8_t fill = e.fill[w.set->passes[pass].plane];
    for (uint32_t k = 0; k < count; ++k) {
        const uint8_t* line = k < held ? b.in + size_t{k} * b.inWidth : nullptr;
        expand_line(line, b.inWidth, b.out + size_t{k} * b.outWidth, b.outWidth, fill);
    }
    return band_write(w, pass, 0, first, count, b.out);
}

// A size argument: 0 (missing) keeps the current size. Negative sizes and sizes beyond what a line can hold
// are refused (-1) rather than read as huge unsigned numbers.
int64_t size_argument(int argc, CommandArg* argv, int index) {
    if (argc <= index) return 0;
    const int32_t size = arg_integer(argv[index].value);
    return size < 0 || static_cast<uint32_t>(size) > kMaxImageSide ? -1 : size;
}

void fill_values(int argc, CommandArg* argv, uint8_t* fill) {
    if (argc > 3 && (argv[3].text[0] == 'B' || argv[3].text[0] == 'W')) {
        std::memset(fill, argv[3].text[0] == 'B' ? 0 : 255, 3);
        return;
    }
    for (int p = 0; p < 3; ++p)
        fill[p] = argc > 3 + p ? static_cast<uint8_t>(arg_integer(argv[3 + p].value) & 0xFF) : 0;
}

} // namespace

// An empty image is refused (7) before the buffers rotate: expanding nothing would give a header without
// planes and lose the previous image's header in the rotation.
int cmd_expand(int argc, CommandArg* argv) {
    int64_t width = size_argument(argc, argv, 1);
    int64_t height = size_argument(argc, argv, 2);
    if (width < 0 || height < 0) return kErrParam;
    Expand e{};
    fill_values(argc, argv, e.fill);
    const ImageBuffer& img = img_new();
    if (img.planes == 0) return kErrEmpty;
    if (width < img.width) width = img.width;
    if (height < img.height) height = img.height;
    if (width == img.width && height == img.height) {
        con_print("No expansion specified.\r\n");
        return kOk;
    }
    e.oldHeight = img.height;
    int rc = rotate_buffers();
    if (rc) return rc;
    img_new().width = static_cast<uint16_t>(width);
    img_new().height = static_cast<uint16_t>(height);
    con_print("Working...\r\n");
    const ImageBuffer* inputs[] = {&img_old()};
    PlaneBands bands{};
    bands.build = expand_band;
    bands.scratchLines = size_t{img_old().width} + img_new().width;
    rc = run_planes(inputs, 1, expand_plane, &e, &bands);
    if (rc) return rc;
    con_print("\rDone.    \r\n");
    return kOk;
}
