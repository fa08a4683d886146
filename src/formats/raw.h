// Raw planes: one headerless file per colour plane (RLOAD, RSAVE), and the line copy the simple loaders
// share.
#pragma once

#include <cstdint>

#include "core/command.h"

int raw_load(int argc, CommandArg* argv);
int raw_save(int argc, CommandArg* argv);

// Width, height and plane count given on a command line: name, width, height, optional COLOR or MONO.
struct RawGeometry {
    uint16_t width;
    uint16_t height;
    uint8_t planes;
};
// Reads arguments 2 to 4 into g; 0, or 9 for a size outside 1..65535.
[[nodiscard]] int raw_geometry(int argc, CommandArg* argv, RawGeometry* g);

// Rotates the buffers and gives NEW the geometry, top-down and not mapped; the rotation's code.
[[nodiscard]] int raw_begin_image(const RawGeometry& g);

// Copies NEW's height lines of plane p from a read slot whose records hold at least NEW's width.
// wholeLines: a short line returns 4 and a write result other than the width (out of space too) returns 3;
// otherwise only a line of which nothing could be read (4) or an unusable stream (3) stops the copy.
[[nodiscard]] int raw_copy_plane(int slot, int plane, bool wholeLines);
