/*
 * Picks one pattern index per pixel and passes on, channel by channel, what that pattern's printed
 * colour misses. The first line of a job sets up the error rows. Each line then opens them, takes
 * and spreads error at every pixel from left to right, and closes them.
 */
#include "print/colour_dither.h"

#include "core/command.h"

namespace {

uint8_t clamp_level(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The rows live until the command ends, so every job starts with no error; their width is the first line's.
int set_up(ColourDither& dither, uint32_t width) {
    for (ErrorRows& rows : dither.errors) {
        const int rc = error_rows_setup(rows, width);
        if (rc) return rc;
    }
    dither.newJob = false;
    return kOk;
}

} // namespace

int colour_dither_line(ColourDither& dither, uint32_t width, const uint8_t* const* in, uint8_t* out) {
    if (dither.newJob) {
        const int rc = set_up(dither, width);
        if (rc) return rc;
    }
    for (ErrorRows& rows : dither.errors)
        error_rows_start_line(rows);
    for (uint32_t x = 0; x < width; ++x) {
        uint8_t c[3];
        for (int p = 0; p < 3; ++p)
            c[p] = clamp_level(error_rows_take(dither.errors[p], x) + in[p][x]);
        const uint8_t k = cube_pattern(*dither.cube, c[0], c[1], c[2]);
        out[x] = k;
        const PrintPattern& printed = dither.patterns->entries[k];
        // The error is counted from the clamped level: 300 becomes 255, and a pattern printing 229
        // passes on 26, not 71.
        error_rows_spread(dither.errors[0], x, c[0] - printed.red);
        error_rows_spread(dither.errors[1], x, c[1] - printed.green);
        error_rows_spread(dither.errors[2], x, c[2] - printed.blue);
    }
    for (ErrorRows& rows : dither.errors)
        error_rows_end_line(rows);
    return kOk;
}
