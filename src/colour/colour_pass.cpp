#include "colour/colour_pass.h"

#include "core/command.h"
#include "core/console.h"
#include "store/image.h"
#include "store/plane_stream.h"

int colour_histogram_pass(ColourLineFn fn, void* context) {
    const ImageBuffer& img = img_new();
    PlaneStream* planes[3];
    for (int p = 0; p < 3; ++p) {
        planes[p] = ps_open(p, img, kReadMode);
        if (!planes[p]) return kErrFileIo;
    }
    con_print("Building histogram...\r\n");
    for (uint32_t line = 0; line < img.height; ++line) {
        for (PlaneStream* s : planes) {
            if (ps_read_line(s) == 0) return kErrEof;
        }
        fn(context, planes[0]->data, planes[1]->data, planes[2]->data, img.width);
        show_progress(static_cast<long>(line));
    }
    for (PlaneStream* s : planes)
        ps_close(s);
    return kOk;
}
