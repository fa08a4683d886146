#include "ops/grey.h"

#include "colour/grey_tables.h"
#include "core/console.h"
#include "ops/line_driver.h"
#include "store/histogram_state.h"
#include "store/image.h"

namespace {

void grey_palette() {
    for (int i = 0; i < 256; ++i) {
        const uint8_t c = grey_value(g_palette.red[i], g_palette.green[i], g_palette.blue[i]);
        g_palette.red[i] = g_palette.green[i] = g_palette.blue[i] = c;
    }
}

// A mapped source has one plane: its grey is the (already grey) palette entry of each index.
// The line pointers are taken into locals first: the output may alias the streams as far as the compiler
// knows, and would otherwise reload them at every byte.
void grey_line(const uint8_t* const* in, int planes, uint8_t* out, uint32_t width) {
    const uint8_t* red = in[0];
    if (planes == 1) {
        for (uint32_t x = 0; x < width; ++x)
            out[x] = g_palette.red[red[x]];
        return;
    }
    const uint8_t* green = in[1];
    const uint8_t* blue = in[2];
    for (uint32_t x = 0; x < width; ++x)
        out[x] = grey_value(red[x], green[x], blue[x]);
}

// A line kernel over the source planes, as many as the context says.
void grey_kernel(const uint8_t* const* in, uint8_t* out, uint32_t width, int, void* context) {
    grey_line(in, *static_cast<const int*>(context), out, width);
}

int convert_planes() {
    const ImageBuffer& src = img_old();
    PlaneStream* in[3] = {};
    for (int p = 0; p < src.planes; ++p) {
        in[p] = ps_open(p, src, kReadMode);
        if (!in[p]) return kErrFileIo;
    }
    PlaneStream* out = ps_open(0, img_new(), kWriteMode);
    if (!out) return kErrFileIo;
    con_print("Working...\r\n");
    int planes = src.planes;
    const int rc = run_kernel(in, planes, out, src.height, 0, grey_kernel, &planes);
    if (rc) return rc;
    for (int p = 0; p < src.planes; ++p)
        ps_close(in[p]);
    ps_close(out);
    return kOk;
}

} // namespace

// An empty image is refused: converting it would only replace the previous image by an empty one.
int cmd_gray(int argc, CommandArg*) {
    const ImageBuffer& cur = img_new();
    if (cur.planes == 1 && !(cur.flags & kFlagMapped)) {
        con_print("Image is already grayscale.\r\n");
        return kOk;
    }
    if (cur.planes == 0) return kErrEmpty;
    if (argc > 1) warn(kWarnArgsIgnored);
    const int rc = rotate_buffers();
    if (rc) return rc;
    ImageBuffer& out = img_new();
    out.planes = 1;
    out.flags &= static_cast<uint8_t>(~kFlagMapped);
    if (img_old().planes == 1) grey_palette();
    const int crc = convert_planes();
    if (crc) return crc;
    con_print("\rDone.    \r\n");
    return kOk;
}

// The cached counts of a grey image are per plane, those of a mapped image per palette component: after
// the change they no longer fit, so they are dropped and the next HISTOGRAM counts again.
int cmd_color(int, CommandArg*) {
    ImageBuffer& cur = img_new();
    if (cur.planes != 1 || (cur.flags & kFlagMapped)) {
        con_print("Image is already color.\r\n");
        return kOk;
    }
    cur.flags |= kFlagMapped;
    palette_reset();
    g_histogram.histogramValid = 0;
    con_print("\rDone.    \r\n");
    return kOk;
}
