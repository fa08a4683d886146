// Passes over plane files on the worker threads. The output lines of each pass are cut into bands that the
// workers take in turn; a band reads what it needs of the input files and writes its lines at their own
// offsets, through the handles of streams the caller opened. Everything the user sees comes from the calling
// thread in the order one thread would give it: the line counter, the out-of-space warning and failure where
// a plane stream's write would have fallen short, and the first failure in line order; after a failure the
// plane files hold what one thread stopping there would have left.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "store/plane_stream.h"

constexpr int kPassStreams = 3; // inputs, and outputs, of one pass
constexpr int kMaxPasses = 3;
// pass_run's answer when it did not run: one thread, too little work for two, or too little memory. The
// caller then runs its single-threaded path on the same streams.
constexpr int kPassNotRun = -1;

struct PassSet;

// What a band's builder has: its set, and memory of its worker's own.
struct BandWorker {
    PassSet* set;
    int worker;
    uint8_t* scratch; // scratchFixed + scratchLines * bandLines bytes, on a 64-byte boundary
};

// Builds output lines first .. first + count - 1 of a pass and writes every one of them with band_write.
// Returns 0, or the code that stops the command.
using BandBuilder = int (*)(const BandWorker& w, int pass, uint32_t first, uint32_t count);

// The line counter of a pass: show_progress(value(k)) for every step k below steps, step k once the first
// needs(k) output lines are written. Without functions, step k shows k once line k is written.
struct PassProgress {
    uint32_t steps;
    long (*value)(const void* context, uint32_t step);
    uint32_t (*needs)(const void* context, uint32_t step);
    const void* context;
};

// A file other than a plane file that a pass writes rows to, at their own offsets through the handle of its
// slot: rows of rowBytes from offset `first`. A write the disk does not take stops the command where one
// thread writing through the slot would have stopped: at the row whose write fills the slot buffer that holds
// the lost byte, or (for the last buffer) when the file is closed, which then fails as its own loss would
// make it.
struct PassFile {
    int slot = -1; // -1: none
    int64_t first;
    uint32_t rowBytes;
    std::atomic<int64_t> failedAt;
};

struct Pass {
    int plane; // for the builder: which plane of the image this pass is
    PlaneStream* in[kPassStreams];
    PlaneStream* out[kPassStreams];
    int inputCount;
    int outputCount;
    uint32_t lines; // output lines; every pass of a set has as many
    PassProgress progress;
    std::atomic<int64_t> failedAt[kPassStreams]; // per output: the first byte a write lost
    PassFile file;                               // set slot (else -1) for a pass that writes one
};

struct PassSet {
    Pass passes[kMaxPasses];
    int passCount;
    BandBuilder build;
    void* context;       // the operation's own record, shared by every worker
    uint32_t bandLines;  // output lines a band; 0: enough for about kBandBytes of scratch lines
    int maxWorkers;      // 0: a few for each file written (or all there are when none is)
    size_t scratchFixed; // scratch of a worker beside its lines
    size_t scratchLines; // scratch per line of a band
    // Optional. prepare runs on every worker before its first band. collect runs on the calling thread for
    // each band in line order once it is built, with the worker that built it, which waits for it before it
    // takes another band: a band's results may stay in the scratch until then (one pass only). A collect may
    // read the band's inputs again with band_read.
    void (*prepare)(const BandWorker& w);
    int (*collect)(const BandWorker& w, uint32_t first, uint32_t count); // a nonzero code stops the run
    // Set by pass_run when it ran: the workers and their scratch, which stays until the arena is released.
    int workers;
    uint8_t* scratch;
    size_t scratchStride;
};

// Worker w's scratch after a run.
inline uint8_t* pass_scratch(const PassSet& set, int w) {
    return set.scratch + set.scratchStride * static_cast<size_t>(w);
}

constexpr size_t kBandBytes = 1024 * 1024;

// Runs every band of every pass, the passes side by side, and replays their line counters in pass order.
// Returns 0, the first failure in the order of passes and lines, or kPassNotRun. After a failure the streams
// are left open, as a single-threaded command leaves them; the scratch comes from the arena.
[[nodiscard]] int pass_run(PassSet& set);

// For builders. Reads count lines of an input from line `line` on; lines beyond the end of its file read as
// zeros. Returns 0, or 4 when Ctrl-C asks the command to stop.
[[nodiscard]] int band_read(const BandWorker& w, int pass, int input, uint32_t line, uint32_t count,
                            uint8_t* dest);
// Reads bytes of any open file from an offset; bytes beyond its end read as zeros. 0, or 4 for Ctrl-C.
[[nodiscard]] int band_read_file(int slot, int64_t offset, size_t bytes, uint8_t* dest);
// Writes rows first .. first + count - 1 of the pass's file. 0, or 3 when Ctrl-C asks the command to stop.
[[nodiscard]] int band_write_file(const BandWorker& w, int pass, uint32_t first, uint32_t count,
                                  const uint8_t* src);
// Writes count lines of an output from line `line` on. A write the disk does not take is remembered, for the
// warning and the failure where one thread would have met them. Returns 0, or 3 when Ctrl-C asks the command
// to stop.
[[nodiscard]] int band_write(const BandWorker& w, int pass, int output, uint32_t line, uint32_t count,
                             const uint8_t* src);
