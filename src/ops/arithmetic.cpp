#include "ops/arithmetic.h"

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/settings.h"
#include "ops/line_driver.h"
#include "store/histogram_state.h"
#include "store/point_state.h"

namespace {

// The exact value of one output byte from a (previous image) and b (current image), before it is fitted into
// a byte.
struct Sum {
    static int32_t of(int32_t a, int32_t b) { return a + b; }
};
struct Difference {
    static int32_t of(int32_t a, int32_t b) { return a - b; }
};
struct Mean {
    static int32_t of(int32_t a, int32_t b) { return (a + b) >> 1; }
};

struct Combine {
    LineKernel kernel; // one of the combine_line instances
    bool wrap;         // out-of-range values keep their low 8 bits instead of clamping
    bool clamped;      // some byte was clamped
};

// in[0] is the current image (OLD), in[1] the previous one (TEMP). The rule is a template argument and the
// clamp a whole-line loop without branches, so the line compiles to vector instructions.
template <typename Rule>
void combine_line(const uint8_t* const* in, uint8_t* out, uint32_t width, void* context) {
    Combine& c = *static_cast<Combine*>(context);
    const uint8_t* a = in[1];
    const uint8_t* b = in[0];
    if (c.wrap) {
        for (uint32_t x = 0; x < width; ++x)
            out[x] = static_cast<uint8_t>(Rule::of(a[x], b[x]) & 0xFF);
        return;
    }
    int32_t outside = 0;
    for (uint32_t x = 0; x < width; ++x) {
        const int32_t v = Rule::of(a[x], b[x]);
        outside |= v & ~0xFF;
        out[x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
    if (outside) c.clamped = true;
}

// The shape ADD, SUBTRACT and AVERAGE share. OLD ends with the image that was current and TEMP with the one
// before it, so UNDO brings back the current image.
int combine(Combine c, bool warnsLoss) {
    if (img_new().planes == 0 || img_old().planes == 0) return kErrEmpty;
    if (!same_geometry()) return kOk;
    int rc = rotate_buffers();
    if (rc) return rc;
    rc = swap_new_temp();
    if (rc) return rc;
    con_print("Working...\r\n");
    const ImageBuffer* inputs[] = {&img_old(), &img_temp()};
    rc = run_lines(inputs, 2, c.kernel, &c);
    if (rc) return rc;
    con_print("\rDone.    \r\n");
    if (warnsLoss && c.clamped) warn(kWarnInfoLoss);
    return kOk;
}

int clamping_or_wrapping(int argc, CommandArg* argv, LineKernel kernel) {
    if (refuse_mapped()) return kOk;
    if (argc > 2) warn(kWarnArgsIgnored);
    const bool wrap = argc > 1 && argv[1].text[0] == 'W';
    return combine(Combine{kernel, wrap, false}, true);
}

struct Overlay {
    uint32_t x;
    uint32_t y;
    uint32_t width;
    uint32_t height;
    int32_t threshold; // -1: every overlay byte is pasted
};

// in[0] is the base (TEMP), in[1] the overlay (OLD).
int overlay_plane(PlaneStream* const* in, PlaneStream* out, int, void* context) {
    const Overlay& o = *static_cast<const Overlay*>(context);
    const uint32_t height = img_new().height;
    for (uint32_t j = 0; j < height; ++j) {
        int rc = read_line(in[0]);
        if (rc) return rc;
        std::memcpy(out->data, in[0]->data, out->width);
        if (j >= o.y && j - o.y < o.height) {
            rc = read_line(in[1]);
            if (rc) return rc;
            uint8_t* to = out->data + o.x;
            for (uint32_t k = 0; k < o.width; ++k)
                if (o.threshold == -1 || in[1]->data[k] > o.threshold) to[k] = in[1]->data[k];
        }
        rc = write_line(out);
        if (rc) return rc;
        show_progress(j);
    }
    return kOk;
}

int16_t saturated_16(float value) {
    return static_cast<int16_t>(std::clamp<int32_t>(arg_integer(value), INT16_MIN, INT16_MAX));
}

// The overlay's planes are pasted onto the base's planes of the same number, so both must have as many;
// an overlay stored the other way up would land mirrored top to bottom, and palette indexes mixed with
// levels mean nothing. Such pairs are refused with a message, the buffers untouched.
bool refuse_mismatch(const ImageBuffer& overlay, const ImageBuffer& base) {
    if (overlay.planes == base.planes && overlay.flags == base.flags) return false;
    con_print("Overlay and base image must be of same depth, raster direction and\r\n");
    con_print("mapping.  Use REVERSE, GRAY, COLOR or UNMAP as necessary.\r\n");
    return true;
}

} // namespace

int cmd_add(int argc, CommandArg* argv) {
    return clamping_or_wrapping(argc, argv, combine_line<Sum>);
}

int cmd_subtract(int argc, CommandArg* argv) {
    return clamping_or_wrapping(argc, argv, combine_line<Difference>);
}

int cmd_average(int argc, CommandArg*) {
    if (refuse_mapped()) return kOk;
    if (argc > 1) warn(kWarnArgsIgnored);
    return combine(Combine{combine_line<Mean>, false, false}, false);
}

// The origin is the argument's whole value, checked against the bounds in 64 bits: a negative origin, or one
// beyond 65535, lies outside every base instead of wrapping into it. XORIGIN and YORIGIN keep its 16-bit
// pattern, as SET stores a number. The threshold saturates to 16 bits. Two empty images have nothing to
// paste, so an empty one is refused (7) as in the other two-image commands.
int cmd_overlay(int argc, CommandArg* argv) {
    const int32_t x = argc > 1 ? arg_integer(argv[1].value) : g_settings.xOrigin;
    const int32_t y = argc > 2 ? arg_integer(argv[2].value) : g_settings.yOrigin;
    g_settings.xOrigin = static_cast<uint16_t>(x);
    g_settings.yOrigin = static_cast<uint16_t>(y);
    const int32_t threshold = argc > 3 ? saturated_16(argv[3].value) : -1;
    con_print("X=%ld, Y=%ld, T=%d\r\n", x, y, threshold);
    if (argc > 4) warn(kWarnArgsIgnored);
    const ImageBuffer& overlay = img_new();
    const ImageBuffer& base = img_old();
    if (overlay.planes == 0 || base.planes == 0) return kErrEmpty;
    if (x < 0 || y < 0 || int64_t{overlay.width} + x > base.width ||
        int64_t{overlay.height} + y > base.height) {
        con_print("Overlay exceeds bounds of base image.\r\n");
        return kOk;
    }
    if (refuse_mismatch(overlay, base)) return kOk;
    if (g_point.transformPending) return kErrPending;
    Overlay o{static_cast<uint32_t>(x), static_cast<uint32_t>(y), overlay.width, overlay.height, threshold};
    g_histogram.histogramValid = 0;
    swap_old_new();
    int rc = swap_new_temp();
    if (rc) return rc;
    con_print("Working...\r\n");
    const ImageBuffer* inputs[] = {&img_temp(), &img_old()};
    rc = run_planes(inputs, 2, overlay_plane, &o);
    if (rc) return rc;
    g_settings.xOrigin = 0;
    g_settings.yOrigin = 0;
    con_print("\rDone.    \r\n");
    return kOk;
}
