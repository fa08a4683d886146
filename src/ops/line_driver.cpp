#include "ops/line_driver.h"

#include <cmath>

#include "core/arena.h"
#include "core/command.h"
#include "core/console.h"

bool refuse_mapped() {
    if (!(img_new().flags & kFlagMapped)) return false;
    con_print("This process cannot be performed on mapped images.\r\nUse the UNMAP or GRAY commands and try "
              "again.\r\n");
    return true;
}

int read_line(PlaneStream* s) {
    return ps_read_line(s) == 0 ? kErrEof : kOk;
}

int write_line(PlaneStream* s) {
    return ps_write_line(s) == 0 ? kErrFileIo : kOk;
}

int run_planes(const ImageBuffer* const* inputs, int inputCount, PlaneRoutine routine, void* context) {
    if (inputCount > kMaxInputs) return kErrAssert;
    const size_t mark = mem_mark();
    const ImageBuffer& target = img_new();
    for (int plane = 0; plane < target.planes; ++plane) {
        PlaneStream* in[kMaxInputs] = {};
        for (int i = 0; i < inputCount; ++i) {
            in[i] = ps_open(plane, *inputs[i], kReadMode);
            if (!in[i]) return kErrFileIo;
        }
        PlaneStream* out = ps_open(plane, target, kWriteMode);
        if (!out) return kErrFileIo;
        const int rc = routine(in, out, plane, context);
        if (rc) return rc;
        for (int i = 0; i < inputCount; ++i)
            ps_close(in[i]);
        ps_close(out);
        mem_release(mark);
    }
    return kOk;
}

namespace {

struct LinePass {
    LineKernel kernel;
    void* context;
    int inputCount;
};

int map_plane(PlaneStream* const* in, PlaneStream* out, int, void* context) {
    const LinePass& pass = *static_cast<const LinePass*>(context);
    const uint8_t* lines[kMaxInputs] = {};
    const uint32_t height = img_new().height;
    for (uint32_t j = 0; j < height; ++j) {
        for (int i = 0; i < pass.inputCount; ++i) {
            const int rc = read_line(in[i]);
            if (rc) return rc;
            lines[i] = in[i]->data;
        }
        pass.kernel(lines, out->data, out->width, pass.context);
        const int rc = write_line(out);
        if (rc) return rc;
        show_progress(j);
    }
    return kOk;
}

} // namespace

int run_lines(const ImageBuffer* const* inputs, int inputCount, LineKernel kernel, void* context) {
    LinePass pass{kernel, context, inputCount};
    return run_planes(inputs, inputCount, map_plane, &pass);
}
