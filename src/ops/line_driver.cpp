/*
 * Drives image operations over plane streams, either a line at a time on the calling thread or in
 * bands through pass_run. run_lines wraps a kernel in a LinePass and gives run_planes two forms of
 * the same work, map_plane and map_band. run_planes opens the streams, tries the bands and falls
 * back on the one-thread routine when pass_run answers kPassNotRun. run_kernel makes the same
 * choice for streams its caller has opened and will close.
 */
#include "ops/line_driver.h"

#include "core/arena.h"
#include "core/command.h"
#include "core/console.h"
#include "platform/workers.h"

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

// The output part starts after bandLines whole input lines, however few lines the current band
// has: with bandLines 8 and an input width of 100 it starts at byte 800. The set's scratchLines
// must therefore cover an input and an output line together.
BandScratch band_scratch(const BandWorker& w, int pass) {
    const Pass& p = w.set->passes[pass];
    const uint32_t inWidth = p.in[0]->width;
    return BandScratch{w.scratch, w.scratch + size_t{w.set->bandLines} * inWidth, inWidth, p.out[0]->width};
}

namespace {

// The streams of one plane.
struct PlaneStreams {
    PlaneStream* in[kMaxInputs];
    PlaneStream* out;
};

// open_plane also calls this after a failed open, with inputCount cut to the inputs it did open;
// s.out is still null then.
void close_plane(const PlaneStreams& s, int inputCount) {
    for (int i = 0; i < inputCount; ++i)
        ps_close(s.in[i]);
    ps_close(s.out);
}

// Inputs first, then NEW's plane, as one thread opens them. False when one cannot be had; a plane opened
// ahead of its turn then closes those it opened, while the plane in turn leaves them open, as one thread
// does.
bool open_plane(PlaneStreams& s, int plane, const ImageBuffer* const* inputs, int inputCount, bool ahead) {
    s = PlaneStreams{};
    for (int i = 0; i < inputCount; ++i) {
        s.in[i] = ps_open(plane, *inputs[i], kReadMode);
        if (s.in[i]) continue;
        if (ahead) close_plane(s, i);
        return false;
    }
    s.out = ps_open(plane, img_new(), kWriteMode);
    if (s.out) return true;
    if (ahead) close_plane(s, inputCount);
    return false;
}

// The planes of a group in bands; kPassNotRun when the workers cannot take them.
int run_group(const PlaneStreams* group, int count, int firstPlane, int inputCount, void* context,
              const PlaneBands& bands) {
    PassSet set{};
    set.passCount = count;
    set.build = bands.build;
    set.context = context;
    set.scratchFixed = bands.scratchFixed;
    set.scratchLines = bands.scratchLines;
    for (int k = 0; k < count; ++k) {
        Pass& p = set.passes[k];
        p.plane = firstPlane + k;
        p.inputCount = inputCount;
        for (int i = 0; i < inputCount; ++i)
            p.in[i] = group[k].in[i];
        p.outputCount = 1;
        p.out[0] = group[k].out;
        p.lines = img_new().height;
        p.progress = bands.progress;
        // Zero steps means the caller chose no counter of its own, so one step per output line is
        // filled in; a quiet set keeps its zero.
        if (!bands.quiet && p.progress.steps == 0) p.progress.steps = p.lines;
    }
    return pass_run(set);
}

} // namespace

// A plane that cannot be opened beside the first of a group (the slots ran out) is left for the next group,
// where it is opened as one thread would open it, after the planes before it are done and closed.
int run_planes(const ImageBuffer* const* inputs, int inputCount, PlaneRoutine routine, void* context,
               const PlaneBands* bands) {
    // PlaneStreams has room for kMaxInputs read streams, so a larger count would write past its
    // array.
    if (inputCount > kMaxInputs) return kErrAssert;
    const size_t mark = mem_mark();
    const int planes = img_new().planes;
    const bool banded = bands && bands->build && workers_available() > 1;
    for (int plane = 0; plane < planes;) {
        PlaneStreams group[kMaxPasses];
        if (!open_plane(group[0], plane, inputs, inputCount, false)) return kErrFileIo;
        int count = 1;
        // A failed open ends the group without counting that plane. If plane 2 of three finds no
        // stream beside planes 0 and 1, the group is 0 and 1, and the next turn of the outer loop
        // starts at plane 2.
        while (banded && plane + count < planes && count < kMaxPasses &&
               open_plane(group[count], plane + count, inputs, inputCount, true))
            ++count;
        int rc = banded ? run_group(group, count, plane, inputCount, context, *bands) : kPassNotRun;
        for (int k = 0; k < count; ++k) {
            // The routine starts on the very streams that were offered to pass_run, so kPassNotRun
            // has to mean that no line has been read or written yet. The planes then run in order,
            // each closed before the next begins.
            if (rc == kPassNotRun) {
                const int planeRc = routine(group[k].in, group[k].out, plane + k, context);
                if (planeRc) return planeRc;
            } else if (rc) {
                return rc;
            }
            close_plane(group[k], inputCount);
        }
        // The mark lies below the streams of the whole group, so the arena can go back to it only
        // once the last of them is closed.
        mem_release(mark);
        plane += count;
    }
    return kOk;
}

namespace {

// One LinePass serves every band and plane of a run, and it lives on the stack of run_lines or
// run_kernel until the run ends. Bands may be built side by side, so a kernel must not carry
// results from line to line in its context.
struct LinePass {
    LineKernel kernel;
    void* context;
    int inputCount;
};

int kernel_lines(PlaneStream* const* in, PlaneStream* out, uint32_t height, int plane, const LinePass& pass) {
    const uint8_t* lines[kMaxInputs] = {};
    for (uint32_t j = 0; j < height; ++j) {
        for (int i = 0; i < pass.inputCount; ++i) {
            const int rc = read_line(in[i]);
            if (rc) return rc;
            // Fetched again after every read, so nothing here relies on the stream keeping its
            // line at one address.
            lines[i] = in[i]->data;
        }
        pass.kernel(lines, out->data, out->width, plane, pass.context);
        const int rc = write_line(out);
        if (rc) return rc;
        show_progress(j);
    }
    return kOk;
}

int map_plane(PlaneStream* const* in, PlaneStream* out, int plane, void* context) {
    return kernel_lines(in, out, img_new().height, plane, *static_cast<const LinePass*>(context));
}

// A band: the lines of every input side by side in the scratch, then the band's output lines after them.
int map_band(const BandWorker& w, int pass, uint32_t first, uint32_t count) {
    const LinePass& lp = *static_cast<const LinePass*>(w.set->context);
    const Pass& p = w.set->passes[pass];
    const uint32_t width = p.out[0]->width;
    // Every part of the scratch is bandLines long, even for a shorter last band. With width 100,
    // bandLines 8 and two inputs, the inputs start at 0 and 800 and the output at 1600. The output
    // width is used for the inputs too, so they must be as wide.
    const size_t bandBytes = size_t{w.set->bandLines} * width;
    const uint8_t* lines[kMaxInputs] = {};
    for (int i = 0; i < lp.inputCount; ++i) {
        uint8_t* at = w.scratch + bandBytes * static_cast<size_t>(i);
        const int rc = band_read(w, pass, i, first, count, at);
        if (rc) return rc;
        lines[i] = at;
    }
    uint8_t* out = w.scratch + bandBytes * static_cast<size_t>(lp.inputCount);
    for (uint32_t k = 0; k < count; ++k) {
        lp.kernel(lines, out + size_t{k} * width, width, p.plane, lp.context);
        for (int i = 0; i < lp.inputCount; ++i)
            lines[i] += width;
    }
    return band_write(w, pass, 0, first, count, out);
}

// Bytes for one line of a band: a line of each input plus the output line, so 300 for two inputs
// of width 100. It must match the layout map_band uses.
size_t map_band_scratch(uint32_t width, int inputCount) {
    return size_t{width} * static_cast<size_t>(inputCount + 1);
}

} // namespace

int run_lines(const ImageBuffer* const* inputs, int inputCount, LineKernel kernel, void* context) {
    if (inputCount > 2) return kErrAssert;
    LinePass pass{kernel, context, inputCount};
    PlaneBands bands{};
    bands.build = map_band;
    bands.scratchLines = map_band_scratch(img_new().width, inputCount);
    return run_planes(inputs, inputCount, map_plane, &pass, &bands);
}

int run_kernel(PlaneStream* const* in, int inputCount, PlaneStream* out, uint32_t height, int plane,
               LineKernel kernel, void* context) {
    if (inputCount > kMaxInputs) return kErrAssert;
    LinePass pass{kernel, context, inputCount};
    PassSet set{};
    set.passCount = 1;
    set.build = map_band;
    set.context = &pass;
    // Sized from the output width, the same width map_band uses to lay out its inputs.
    set.scratchLines = map_band_scratch(out->width, inputCount);
    Pass& p = set.passes[0];
    p.plane = plane;
    for (int i = 0; i < inputCount; ++i)
        p.in[i] = in[i];
    p.inputCount = inputCount;
    p.out[0] = out;
    p.outputCount = 1;
    p.lines = height;
    p.progress.steps = height;
    const int rc = pass_run(set);
    // Only kPassNotRun leads to the one-thread loop; an error from the bands is returned as it is,
    // since the streams may already have moved.
    return rc == kPassNotRun ? kernel_lines(in, out, height, plane, pass) : rc;
}
