// What every image operation shares: argument numbers, the mapped-image refusal and the plane-by-plane
// stream loop that reads its inputs and writes NEW, on one thread or in bands on the worker threads.
#pragma once

#include <cstdint>

#include "store/image.h"
#include "store/plane_pass.h"
#include "store/plane_stream.h"

// Prints the refusal for palette indexes and returns true when the current image is mapped.
bool refuse_mapped();

// 0, or the command's result code for a stream that failed: 4 on a read, 3 on a write.
[[nodiscard]] int read_line(PlaneStream* s);
[[nodiscard]] int write_line(PlaneStream* s);

// Works on one plane: the read streams of the inputs, in the order given, and the write stream of NEW.
using PlaneRoutine = int (*)(PlaneStream* const* in, PlaneStream* out, int plane, void* context);
// Builds one output line of `width` bytes of a plane from the current line of every input.
using LineKernel = void (*)(const uint8_t* const* in, uint8_t* out, uint32_t width, int plane, void* context);

constexpr int kMaxInputs = 3;

// The same work in bands, for the worker threads: a builder of the set's bands (its context is the one
// given to run_planes, each pass's `plane` says which plane it is), the scratch a worker needs, and the line
// counter the routine shows (by default every line of NEW, each once written).
struct PlaneBands {
    BandBuilder build;
    size_t scratchFixed;
    size_t scratchLines;
    bool quiet; // the routine shows no line counter
    PassProgress progress;
};

// The scratch of a band of one input and one output: the band's input lines, then its output lines.
struct BandScratch {
    uint8_t* in;
    uint8_t* out;
    uint32_t inWidth;
    uint32_t outWidth;
};
BandScratch band_scratch(const BandWorker& w, int pass);

// For each plane of NEW: opens plane p of every input for reading and of NEW for writing (3 when one cannot
// be had), runs the routine, closes the streams and gives the arena back to where it stood. With bands and
// more than one thread, the planes that the free file slots allow run at once, in bands. The first nonzero
// code stops the loop and is returned.
[[nodiscard]] int run_planes(const ImageBuffer* const* inputs, int inputCount, PlaneRoutine routine,
                             void* context, const PlaneBands* bands = nullptr);

// run_planes with a routine that reads one line of every input per output line, lets the kernel build it,
// writes it and shows progress; NEW's height lines per plane, every input as wide as NEW. At most two inputs.
[[nodiscard]] int run_lines(const ImageBuffer* const* inputs, int inputCount, LineKernel kernel,
                            void* context);

// The same on streams the caller opened: `height` lines of out (the kernel told `plane`) from the inputs,
// in bands when the workers can take them. The streams stay open.
[[nodiscard]] int run_kernel(PlaneStream* const* in, int inputCount, PlaneStream* out, uint32_t height,
                             int plane, LineKernel kernel, void* context);
