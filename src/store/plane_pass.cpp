#include "store/plane_pass.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "core/arena.h"
#include "core/command.h"
#include "platform/dos.h"
#include "platform/workers.h"
#include "store/file_offsets.h"

namespace {

constexpr size_t kScratchAlign = 64;    // a cache line: no two workers write into one
constexpr uint64_t kBandsPerWorker = 4; // enough bands that workers finishing at different times stay busy
constexpr int64_t kNoLoss = INT64_MAX;
// A file takes one write at a time: more workers than this for each file written only wait for it.
constexpr int kWorkersPerFile = 3;

// A band's state: pending, done, or failed with code state - kBandDone.
constexpr uint8_t kBandPending = 0;
constexpr uint8_t kBandDone = 1;

// Band g is band g / passCount of pass g % passCount: the passes' bands take turns, so that the passes run
// side by side and their files are written at once.
struct PassRun {
    PassSet* set;
    uint32_t bandsPerPass;
    uint32_t bandCount;
    std::atomic<uint32_t> next;
    std::atomic<bool> stop;
    std::atomic<uint8_t>* bands;
    uint8_t* builtBy;                // per band: the worker that built it, for collect
    std::atomic<uint32_t> collected; // bands collected, in line order
    // The replay on the calling thread: the pass it is in, the bands of that pass it knows done, the next
    // step of its line counter, and the failure it met.
    int pass;
    uint32_t band;
    uint32_t step;
    int failure;
};

uint32_t step_needs(const PassProgress& p, uint32_t step) {
    return p.needs ? p.needs(p.context, step) : step + 1;
}

long step_value(const PassProgress& p, uint32_t step) {
    return p.value ? p.value(p.context, step) : static_cast<long>(step);
}

// A band kept for collect holds its worker until the calling thread has taken it.
void wait_collected(const PassRun& r, uint32_t g) {
    while (r.collected.load(std::memory_order_acquire) <= g && !r.stop.load(std::memory_order_relaxed))
        std::this_thread::yield();
}

void run_bands(void* context, int worker) {
    PassRun& r = *static_cast<PassRun*>(context);
    PassSet& set = *r.set;
    const BandWorker w{&set, worker, pass_scratch(set, worker)};
    if (set.prepare) set.prepare(w);
    while (!r.stop.load(std::memory_order_relaxed)) {
        const uint32_t g = r.next.fetch_add(1, std::memory_order_relaxed);
        if (g >= r.bandCount) break;
        const int pass = static_cast<int>(g % static_cast<uint32_t>(set.passCount));
        const uint32_t first = g / static_cast<uint32_t>(set.passCount) * set.bandLines;
        const uint32_t count = std::min(set.bandLines, set.passes[pass].lines - first);
        const int rc = set.build(w, pass, first, count);
        r.builtBy[g] = static_cast<uint8_t>(worker);
        r.bands[g].store(static_cast<uint8_t>(kBandDone + rc), std::memory_order_release);
        if (rc) r.stop.store(true, std::memory_order_relaxed);
        if (!set.collect) continue;
        workers_notify();
        if (!rc) wait_collected(r, g);
    }
}

// Where one thread writing through a slot would have found its write short: a slot writes whole buffers, so
// a lost byte shows at the row (of rowBytes from offset first) whose write fills the buffer holding it; at
// the close (`lines`) for the last buffer, which goes out then. `lines` too when nothing was lost.
uint32_t row_of_loss(int slot, int64_t lost, int64_t first, int64_t rowBytes, uint32_t lines) {
    if (lost == kNoLoss) return lines;
    const int64_t buffer = g_slots[slot].bufferSize;
    const int64_t filled = (lost / buffer + 1) * buffer;
    if (filled > first + int64_t{lines} * rowBytes) return lines;
    return static_cast<uint32_t>((filled - first + rowBytes - 1) / rowBytes - 1);
}

uint32_t stream_row_of_loss(const Pass& p, int o) {
    return row_of_loss(p.out[o]->slot, p.failedAt[o].load(std::memory_order_relaxed), 0, p.out[o]->width,
                       p.lines);
}

// The row at which one thread would have stopped the pass for a lost write, and the output whose write it
// would have found short first (-1: the pass's file); p.lines when none would.
uint32_t stop_row(const Pass& p, int* output) {
    uint32_t stop = p.lines;
    *output = -1;
    for (int o = 0; o < p.outputCount; ++o) {
        const uint32_t row = stream_row_of_loss(p, o);
        if (row < stop) {
            stop = row;
            *output = o;
        }
    }
    if (p.file.slot < 0) return stop;
    const uint32_t fileRow = row_of_loss(p.file.slot, p.file.failedAt.load(std::memory_order_relaxed),
                                         p.file.first, p.file.rowBytes, p.lines);
    if (fileRow < stop) {
        stop = fileRow;
        *output = -1;
    }
    return stop;
}

// A whole pass whose writes were lost only in the last buffers of their files: one thread would have found
// that out at the close. The plane streams say so as they would have, in output order; the files fail their
// close, as their slots' own writes would have made them.
void note_losses_at_close(Pass& p) {
    for (int o = 0; o < p.outputCount; ++o) {
        if (p.failedAt[o].load(std::memory_order_relaxed) == kNoLoss) continue;
        ps_report_out_of_space(p.out[o]);
        fs_mark_lost(p.out[o]->slot);
    }
    if (p.file.slot >= 0 && p.file.failedAt.load(std::memory_order_relaxed) != kNoLoss)
        fs_mark_lost(p.file.slot);
}

// Shows every step of the passes' line counters whose lines are written, pass after pass; stops at the first
// failed band, and at the row where one thread would have found a write short (3, after the out-of-space
// warning of a plane stream).
void replay(void* context) {
    PassRun& r = *static_cast<PassRun*>(context);
    PassSet& set = *r.set;
    while (r.pass < set.passCount && r.failure == 0) {
        Pass& p = set.passes[r.pass];
        while (r.band < r.bandsPerPass) {
            const uint32_t g = r.band * static_cast<uint32_t>(set.passCount) + static_cast<uint32_t>(r.pass);
            const uint8_t state = r.bands[g].load(std::memory_order_acquire);
            if (state == kBandPending) break;
            if (state != kBandDone) {
                r.failure = state - kBandDone;
                break;
            }
            if (set.collect) {
                const BandWorker w{&set, r.builtBy[g], pass_scratch(set, r.builtBy[g])};
                const uint32_t first = r.band * set.bandLines;
                r.failure = set.collect(w, first, std::min(set.bandLines, p.lines - first));
                if (r.failure) {
                    r.stop.store(true, std::memory_order_relaxed);
                    break;
                }
                r.collected.store(g + 1, std::memory_order_release);
            }
            ++r.band;
        }
        const uint32_t written = std::min(p.lines, r.band * set.bandLines);
        int lossOutput = -1;
        const uint32_t stopAt = stop_row(p, &lossOutput);
        while (r.step < p.progress.steps) {
            const uint32_t needs = step_needs(p.progress, r.step);
            if (needs > written || needs > stopAt) break;
            show_progress(step_value(p.progress, r.step));
            ++r.step;
        }
        if (written > stopAt) {
            if (lossOutput >= 0) ps_report_out_of_space(p.out[lossOutput]);
            r.failure = kErrFileIo;
            r.stop.store(true, std::memory_order_relaxed);
            return;
        }
        if (r.band < r.bandsPerPass) return;
        note_losses_at_close(p);
        ++r.pass;
        r.band = 0;
        r.step = 0;
    }
}

// A failure behind a band that never ran (the workers stopped at the failure): the first failed band in the
// order of the replay, whose pass and band the replay is then left at.
int first_failure(PassRun& r) {
    const auto passes = static_cast<uint32_t>(r.set->passCount);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        for (uint32_t band = 0; band < r.bandsPerPass; ++band) {
            const uint8_t state = r.bands[band * passes + pass].load(std::memory_order_acquire);
            if (state <= kBandDone) continue;
            r.pass = static_cast<int>(pass);
            r.band = band;
            return state - kBandDone;
        }
    }
    return kErrAssert;
}

// After a failure, the plane files hold what one thread stopping there would have left: the failed pass's
// lines up to where it stopped (and nothing past a lost byte), nothing of the passes after it, which one
// thread would not have begun. Bands beyond may have been written meanwhile.
void cut_after_failure(const PassRun& r) {
    const PassSet& set = *r.set;
    for (int pass = r.pass; pass < set.passCount; ++pass) {
        const Pass& p = set.passes[pass];
        const uint32_t kept = pass == r.pass ? std::min(p.lines, r.band * set.bandLines) : 0;
        for (int o = 0; o < p.outputCount; ++o) {
            const int64_t lost = p.failedAt[o].load(std::memory_order_relaxed);
            const int64_t bytes = std::min<int64_t>(int64_t{kept} * p.out[o]->width, lost);
            (void)fs_cut(p.out[o]->slot, bytes);
        }
    }
}

// Without a word from the operation: a few for each file written, and enough bytes for each (a pass that
// moves too little for two is left to one thread).
int workers_wanted(const PassSet& set, uint32_t lines) {
    int files = 0;
    uint64_t lineBytes = 0;
    for (int p = 0; p < set.passCount; ++p) {
        const Pass& pass = set.passes[p];
        for (int i = 0; i < pass.inputCount; ++i)
            lineBytes += pass.in[i]->width;
        for (int o = 0; o < pass.outputCount; ++o)
            lineBytes += pass.out[o]->width;
        files += pass.outputCount;
        if (pass.file.slot >= 0) {
            lineBytes += pass.file.rowBytes;
            ++files;
        }
    }
    const uint64_t byBytes = lineBytes * lines / workers_least_bytes();
    const uint64_t byFiles = files > 0 ? static_cast<uint64_t>(kWorkersPerFile * files) : byBytes;
    return static_cast<int>(std::min<uint64_t>({byBytes, byFiles, kMaxWorkers}));
}

uint32_t band_lines(const PassSet& set, uint32_t lines, int workers) {
    if (set.bandLines) return std::min(set.bandLines, lines);
    const uint64_t bySize = std::max<uint64_t>(1, kBandBytes / std::max<size_t>(1, set.scratchLines));
    const uint64_t wanted = static_cast<uint64_t>(workers) * kBandsPerWorker;
    const uint64_t byCount =
        std::max<uint64_t>(1, uint64_t{lines} * static_cast<uint64_t>(set.passCount) / wanted);
    return static_cast<uint32_t>(std::min<uint64_t>({bySize, byCount, lines}));
}

} // namespace

int pass_run(PassSet& set) {
    const int available = workers_available();
    if (available < 2 || set.passCount < 1 || set.passCount > kMaxPasses) return kPassNotRun;
    if (set.collect && set.passCount != 1) return kErrAssert;
    const uint32_t lines = set.passes[0].lines;
    for (int p = 0; p < set.passCount; ++p)
        if (set.passes[p].lines != lines) return kPassNotRun;
    if (lines == 0) return kPassNotRun;
    const int most = std::min(available, set.maxWorkers > 0 ? set.maxWorkers : workers_wanted(set, lines));
    if (most < 2) return kPassNotRun;
    set.bandLines = band_lines(set, lines, most);
    PassRun r{};
    r.set = &set;
    r.bandsPerPass = (lines + set.bandLines - 1) / set.bandLines;
    r.bandCount = r.bandsPerPass * static_cast<uint32_t>(set.passCount);
    const size_t stride =
        (set.scratchFixed + set.scratchLines * set.bandLines + kScratchAlign - 1) & ~(kScratchAlign - 1);
    int workers = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(most), r.bandCount));
    const size_t fixed = 2 * size_t{r.bandCount} + 3 * kScratchAlign;
    while (workers >= 2 && fixed + stride * static_cast<size_t>(workers) > mem_free_bytes())
        --workers;
    if (workers < 2) return kPassNotRun;
    const size_t mark = mem_mark();
    auto* flags = static_cast<uint8_t*>(mem_alloc(r.bandCount));
    r.builtBy = static_cast<uint8_t*>(mem_alloc(r.bandCount));
    auto* scratch = static_cast<uint8_t*>(mem_alloc(stride * static_cast<size_t>(workers) + kScratchAlign));
    if (!flags || !r.builtBy || !scratch) {
        mem_release(mark);
        return kPassNotRun;
    }
    r.bands = new (flags) std::atomic<uint8_t>[r.bandCount];
    for (uint32_t g = 0; g < r.bandCount; ++g)
        r.bands[g].store(kBandPending, std::memory_order_relaxed);
    set.workers = workers;
    set.scratchStride = stride;
    set.scratch =
        scratch + (kScratchAlign - reinterpret_cast<uintptr_t>(scratch) % kScratchAlign) % kScratchAlign;
    for (int p = 0; p < set.passCount; ++p) {
        for (int o = 0; o < kPassStreams; ++o) {
            set.passes[p].failedAt[o].store(kNoLoss, std::memory_order_relaxed);
        }
        set.passes[p].file.failedAt.store(kNoLoss, std::memory_order_relaxed);
    }
    workers_run(workers, run_bands, replay, &r);
    if (!r.failure && r.pass < set.passCount) r.failure = first_failure(r);
    if (r.failure) cut_after_failure(r);
    return r.failure;
}

int band_read(const BandWorker& w, int pass, int input, uint32_t line, uint32_t count, uint8_t* dest) {
    if (dos_break_pending()) return kErrEof;
    const PlaneStream* s = w.set->passes[pass].in[input];
    const size_t bytes = size_t{count} * s->width;
    const long got = dos_read_at(g_slots[s->slot].handle, dest, bytes, int64_t{line} * s->width);
    const size_t have = got > 0 ? static_cast<size_t>(got) : 0;
    if (have < bytes) std::memset(dest + have, 0, bytes - have);
    return kOk;
}

int band_read_file(int slot, int64_t offset, size_t bytes, uint8_t* dest) {
    if (dos_break_pending()) return kErrEof;
    const long got = dos_read_at(g_slots[slot].handle, dest, bytes, offset);
    const size_t have = got > 0 ? static_cast<size_t>(got) : 0;
    if (have < bytes) std::memset(dest + have, 0, bytes - have);
    return kOk;
}

namespace {

// Writes bytes at offset unless a byte before it was lost already; a shortfall is remembered in lost.
void write_remembering_loss(int slot, const uint8_t* src, size_t bytes, int64_t offset,
                            std::atomic<int64_t>& lost) {
    if (offset >= lost.load(std::memory_order_relaxed)) return;
    const long wrote = dos_write_at(g_slots[slot].handle, src, bytes, offset);
    if (wrote >= 0 && static_cast<size_t>(wrote) == bytes) return;
    const int64_t at = offset + (wrote > 0 ? wrote : 0);
    int64_t seen = lost.load(std::memory_order_relaxed);
    while (at < seen && !lost.compare_exchange_weak(seen, at, std::memory_order_relaxed)) {
    }
}

} // namespace

int band_write_file(const BandWorker& w, int pass, uint32_t first, uint32_t count, const uint8_t* src) {
    if (dos_break_pending()) return kErrFileIo;
    PassFile& f = w.set->passes[pass].file;
    write_remembering_loss(f.slot, src, size_t{count} * f.rowBytes, f.first + int64_t{first} * f.rowBytes,
                           f.failedAt);
    return kOk;
}

// Lines beyond a loss are dropped, as a plane stream drops them after its warning.
int band_write(const BandWorker& w, int pass, int output, uint32_t line, uint32_t count, const uint8_t* src) {
    if (dos_break_pending()) return kErrFileIo;
    Pass& p = w.set->passes[pass];
    const PlaneStream* s = p.out[output];
    write_remembering_loss(s->slot, src, size_t{count} * s->width, int64_t{line} * s->width,
                           p.failedAt[output]);
    return kOk;
}
