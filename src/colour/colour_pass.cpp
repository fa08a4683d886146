/*
 * Counts an image's colours from its three planes, by one of two paths. When the caller gives a
 * partLine, the lines are cut into bands, each counted into a part at the front of its worker's
 * scratch memory and then merged into the caller's context. When the band pass is not run, a
 * single loop reads the streams and counts straight into the context. A merge can go back over its
 * band through colour_band_lines, which reads into the same worker's buffers.
 */
#include "colour/colour_pass.h"

#include <algorithm>
#include <cstring>

#include "core/command.h"
#include "core/console.h"
#include "platform/workers.h"
#include "store/image.h"
#include "store/plane_pass.h"
#include "store/plane_stream.h"

// A band handed to a merge: the worker that counted it (whose line buffers the merge may use) and its lines.
struct ColourBand {
    const BandWorker* worker;
    uint32_t first;
    uint32_t count;
};

namespace {

// A band of about this many pixels, so that merging parts (a pass over each part) stays a small share of
// the work; its lines are read this many bytes of each plane at a time.
constexpr uint64_t kBandPixels = 1 << 20;
constexpr size_t kChunkBytes = 64 * 1024;

int count_through_streams(const ColourCounting& c, PlaneStream* const* planes, const ImageBuffer& img) {
    for (uint32_t line = 0; line < img.height; ++line) {
        for (int p = 0; p < 3; ++p) {
            if (ps_read_line(planes[p]) == 0) return kErrEof;
        }
        c.line(c.context, planes[0]->data, planes[1]->data, planes[2]->data, img.width);
        show_progress(static_cast<long>(line));
    }
    return kOk;
}

// Rounds the part up to a multiple of 64 bytes, 100 becoming 128; the plane buffers begin there,
// so reading lines never overwrites counts.
size_t part_room(const ColourCounting& c) {
    return (c.partBytes + 63) & ~size_t{63};
}

// At width 640 this is 102 lines; a line wider than the chunk size is still read whole, one at a
// time.
uint32_t chunk_lines(uint32_t width) {
    return static_cast<uint32_t>(std::max<size_t>(1, kChunkBytes / width));
}

// The band's lines, a chunk of each plane at a time, each line handed to fn.
int band_lines(const BandWorker& w, uint32_t first, uint32_t count, ColourLineFn fn, void* context) {
    const ColourCounting& c = *static_cast<const ColourCounting*>(w.set->context);
    const uint32_t width = w.set->passes[0].in[0]->width;
    const uint32_t chunk = chunk_lines(width);
    uint8_t* planes[3];
    for (int p = 0; p < 3; ++p)
        planes[p] = w.scratch + part_room(c) + size_t{chunk} * width * static_cast<size_t>(p);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(chunk, count - done);
        for (int p = 0; p < 3; ++p) {
            const int rc = band_read(w, 0, p, first + done, n, planes[p]);
            if (rc) return rc;
        }
        for (uint32_t k = 0; k < n; ++k) {
            const size_t at = size_t{k} * width;
            fn(context, planes[0] + at, planes[1] + at, planes[2] + at, width);
        }
        done += n;
    }
    return kOk;
}

int count_band(const BandWorker& w, int, uint32_t first, uint32_t count) {
    const ColourCounting& c = *static_cast<const ColourCounting*>(w.set->context);
    // The merge takes the part as this band's counts alone, so anything left from an earlier band
    // would be counted again.
    std::memset(w.scratch, 0, c.partBytes);
    return band_lines(w, first, count, c.partLine, w.scratch);
}

// The scratch still begins with the part count_band filled, and it stays intact even if the merge
// rereads the band's lines.
int merge_band(const BandWorker& w, uint32_t first, uint32_t count) {
    const ColourCounting& c = *static_cast<const ColourCounting*>(w.set->context);
    return c.merge(c.context, w.scratch, ColourBand{&w, first, count});
}

int count_in_bands(const ColourCounting& c, PlaneStream* const* planes, const ImageBuffer& img) {
    if (!c.partLine) return kPassNotRun;
    PassSet set{};
    set.passCount = 1;
    set.build = count_band;
    set.collect = merge_band;
    set.context = const_cast<ColourCounting*>(&c);
    // Aims at two bands or more for each worker: 480 lines and 4 workers give 60 lines a band,
    // well under the 1638 that kBandPixels allows at width 640.
    const uint64_t fair = img.height / (2 * static_cast<uint64_t>(workers_available()));
    set.bandLines = static_cast<uint32_t>(std::max<uint64_t>(1, std::min(kBandPixels / img.width, fair)));
    // Must match the layout band_lines uses: the rounded part, then one chunk for each plane.
    set.scratchFixed = part_room(c) + 3 * size_t{chunk_lines(img.width)} * img.width;
    Pass& p = set.passes[0];
    for (int i = 0; i < 3; ++i)
        p.in[i] = planes[i];
    p.inputCount = 3;
    p.lines = img.height;
    p.progress.steps = img.height;
    return pass_run(set);
}

} // namespace

int colour_band_lines(const ColourBand& band, ColourLineFn fn, void* context) {
    return band_lines(*band.worker, band.first, band.count, fn, context);
}

int colour_histogram_pass(const ColourCounting& counting) {
    const ImageBuffer& img = img_new();
    PlaneStream* planes[3];
    for (int p = 0; p < 3; ++p) {
        planes[p] = ps_open(p, img, kReadMode);
        if (!planes[p]) return kErrFileIo;
    }
    con_print("Building histogram...\r\n");
    int rc = count_in_bands(counting, planes, img);
    if (rc == kPassNotRun) rc = count_through_streams(counting, planes, img);
    if (rc) return rc;
    for (PlaneStream* s : planes)
        ps_close(s);
    return kOk;
}
