#include "colour/map_bands.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "core/arena.h"
#include "core/command.h"
#include "platform/dos.h"
#include "platform/workers.h"
#include "store/plane_pass.h"

namespace {

// A dithered line takes this many pixels at a time, and starts them once the line above has done this many
// more: the errors a pixel receives come from up to two pixels to its right on the line above, and a lead of
// more than three also keeps the two lines' additions into the rows they share apart. A long lead lets a line
// held up for a moment (its thread off the processor) keep the one below it busy, and few looks at the line
// above keep the handing on cheap; the lag of a line behind the one above (step and lead) bounds the lines
// under way at once to the width over it.
constexpr uint32_t kDitherStep = 512;
constexpr uint32_t kDitherLead = 1024;
constexpr uint32_t kNotStarted = UINT32_MAX;
// A line waits for the one above by looking again for a while (it is usually a step away), then sleeps until
// it moves on: the cores may be shared, and a waiter must not keep the line it waits for off the processor.
constexpr int kLooksBeforeSleeping = 4000;

// Where the line in a ring slot has got to: the line (plus one: 0 for none yet) and its pixels done, which a
// line starting sets to 0 before it gives its number. One slot to a cache line, since every line writes its
// own often. Lines that wait for it count themselves as sleepers, so that it wakes them only when there are.
struct alignas(64) LineProgress {
    std::atomic<uint32_t> line;
    std::atomic<uint32_t> pixels;
    std::atomic<uint32_t> sleepers;
};

// What the workers share. Dithering keeps the error rows of ringLines lines per plane, line j's in ring
// slot j % ringLines, and the progress of the line in each slot.
struct MapBands {
    const MapState* state;
    uint32_t width;
    uint32_t ringLines;
    int16_t* rows;
    LineProgress* progress;
    std::atomic<bool> failed;
};

size_t row_entries(uint32_t width) {
    return size_t{width} + 2 * kErrorRowMargin;
}

int16_t* error_row(const MapBands& m, int plane, uint32_t line) {
    const size_t slot = static_cast<size_t>(plane) * m.ringLines + line % m.ringLines;
    return m.rows + slot * row_entries(m.width) + kErrorRowMargin;
}

void publish(LineProgress& p, uint32_t pixels) {
    p.pixels.store(pixels, std::memory_order_seq_cst);
    if (p.sleepers.load(std::memory_order_seq_cst) > 0) workers_wake(p.pixels);
}

void start_line(LineProgress& p, uint32_t line) {
    publish(p, 0);
    p.line.store(line + 1, std::memory_order_release);
}

// Waits until line `line` has done `pixels` pixels; 4 when a line failed. Every line waited for has been
// taken by a worker (lines are taken in order) and either goes on or fails, so the wait ends. Lines finish in
// order (each one's last step waits for the line above to finish), and a line takes over the slot of the line
// ringLines above it only once the line two below that has finished: a later line in the slot means the one
// waited for is done. A line not yet started in its slot changes the slot's pixels when it starts.
int wait_for(const MapBands& m, uint32_t line, uint32_t pixels) {
    LineProgress& p = m.progress[line % m.ringLines];
    for (int looks = 0;; ++looks) {
        const uint32_t done = p.pixels.load(std::memory_order_acquire);
        const uint32_t in = p.line.load(std::memory_order_acquire);
        if (in > line + 1) return kOk;
        if (in == line + 1 && p.pixels.load(std::memory_order_acquire) >= pixels) return kOk;
        if (m.failed.load(std::memory_order_relaxed)) return kErrEof;
        if (looks < kLooksBeforeSleeping) {
            workers_pause();
            continue;
        }
        p.sleepers.fetch_add(1, std::memory_order_seq_cst);
        if (p.pixels.load(std::memory_order_seq_cst) == done) workers_sleep(p.pixels, done);
        p.sleepers.fetch_sub(1, std::memory_order_seq_cst);
    }
}

// The three input lines of a band one after another, then its output lines.
struct BandLines {
    const uint8_t* in[3];
    uint8_t* out;
};

int read_band(const BandWorker& w, int pass, uint32_t first, uint32_t count, uint32_t width, BandLines* b) {
    uint8_t* at = w.scratch;
    const size_t bandBytes = size_t{w.set->bandLines} * width;
    for (int p = 0; p < 3; ++p) {
        const int rc = band_read(w, pass, p, first, count, at);
        if (rc) return rc;
        b->in[p] = at;
        at += bandBytes;
    }
    b->out = at;
    return kOk;
}

int plain_band(const BandWorker& w, int pass, uint32_t first, uint32_t count) {
    const MapBands& m = *static_cast<const MapBands*>(w.set->context);
    BandLines b{};
    const int rc = read_band(w, pass, first, count, m.width, &b);
    if (rc) return rc;
    for (uint32_t k = 0; k < count; ++k) {
        const size_t offset = size_t{k} * m.width;
        const uint8_t* in[3] = {b.in[0] + offset, b.in[1] + offset, b.in[2] + offset};
        map_plain(*m.state->cache, *m.state->grid, m.width, in, b.out + offset);
    }
    return band_write(w, pass, 0, first, count, b.out);
}

// One dithered line. Its ring slot last held line - ringLines; the slot of line + 2, whose row it clears,
// held line + 2 - ringLines, which must be done: every line before it then is too.
int dither_line(const BandWorker& w, int pass, uint32_t line, MapBands& m) {
    if (line + 2 >= m.ringLines) {
        const int rc = wait_for(m, line + 2 - m.ringLines, m.width);
        if (rc) return rc;
    }
    LineProgress& progress = m.progress[line % m.ringLines];
    start_line(progress, line);
    BandLines b{};
    int rc = read_band(w, pass, line, 1, m.width, &b);
    if (rc) return rc;
    ErrorRows rows[3];
    for (int p = 0; p < 3; ++p) {
        rows[p] = ErrorRows{
            error_row(m, p, line), error_row(m, p, line + 1), error_row(m, p, line + 2), 0, 0, m.width};
        error_rows_start_line(rows[p]);
    }
    for (uint32_t x0 = 0; x0 < m.width; x0 += kDitherStep) {
        const uint32_t x1 = std::min(m.width, x0 + kDitherStep);
        if (line > 0) {
            rc = wait_for(m, line - 1, std::min(m.width, x1 + kDitherLead));
            if (rc) return rc;
        }
        dither_pixels(*m.state->grid, rows, b.in, b.out, x0, x1);
        publish(progress, x1);
    }
    return band_write(w, pass, 0, line, 1, b.out);
}

// A line that fails says so, so that the lines waiting stop.
void fail_lines(MapBands& m) {
    m.failed.store(true, std::memory_order_seq_cst);
    for (uint32_t s = 0; s < m.ringLines; ++s)
        workers_wake(m.progress[s].pixels);
}

int dither_band(const BandWorker& w, int pass, uint32_t line, uint32_t) {
    MapBands& m = *static_cast<MapBands*>(w.set->context);
    const int rc = dither_line(w, pass, line, m);
    if (rc) fail_lines(m);
    return rc;
}

// The error rows and slots of the wavefront, for as many lines as can be under way at once, all zero.
int setup_ring(MapBands& m) {
    m.ringLines = static_cast<uint32_t>(workers_available()) + 3;
    const size_t entries = size_t{m.ringLines} * 3 * row_entries(m.width);
    m.rows = static_cast<int16_t*>(mem_alloc(entries * sizeof(int16_t)));
    constexpr size_t kAlign = alignof(LineProgress);
    auto* slots = static_cast<uint8_t*>(mem_alloc(m.ringLines * sizeof(LineProgress) + kAlign));
    if (!m.rows || !slots) return kErrMemory;
    std::memset(m.rows, 0, entries * sizeof(int16_t));
    slots += (kAlign - reinterpret_cast<uintptr_t>(slots) % kAlign) % kAlign;
    m.progress = reinterpret_cast<LineProgress*>(slots);
    for (uint32_t s = 0; s < m.ringLines; ++s) {
        new (&m.progress[s]) LineProgress{};
        m.progress[s].pixels.store(kNotStarted, std::memory_order_relaxed);
    }
    return kOk;
}

} // namespace

// Memory taken for a run that does not happen goes back, so that one thread finds the arena as it would have.
int map_in_bands(const MapState& state, PlaneStream* const* planes, PlaneStream* out, uint32_t height) {
    if (workers_available() < 2) return kPassNotRun;
    const size_t mark = mem_mark();
    MapBands m{&state, out->width, 0, nullptr, nullptr, false};
    PassSet set{};
    set.passCount = 1;
    set.context = &m;
    set.scratchLines = 4 * size_t{m.width};
    set.build = plain_band;
    set.maxWorkers = workers_available(); // the searches, not the one file written, take the time
    if (state.dither) {
        // A line starts a step and a lead behind the one above, so about width / (step + lead) lines can
        // run at once; a worker more than that waits for one, and so many that each is one line behind the
        // next wait for each other at every step. One fewer keeps them running; a picture too narrow for two
        // is left to one thread.
        set.maxWorkers = static_cast<int>(m.width / (kDitherStep + kDitherLead)) - 1;
        if (set.maxWorkers < 2 || setup_ring(m)) {
            mem_release(mark);
            return kPassNotRun;
        }
        set.build = dither_band;
        set.bandLines = 1;
    }
    Pass& p = set.passes[0];
    for (int i = 0; i < 3; ++i)
        p.in[i] = planes[i];
    p.inputCount = 3;
    p.out[0] = out;
    p.outputCount = 1;
    p.lines = height;
    p.progress.steps = height;
    const int rc = pass_run(set);
    if (rc == kPassNotRun) mem_release(mark);
    return rc;
}
