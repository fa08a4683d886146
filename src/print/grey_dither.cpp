#include "print/grey_dither.h"

#include <cstring>

#include "core/arena.h"
#include "core/command.h"

namespace {

// Each dot row has spare bytes before its first dot, always white, so that the first dot has a white
// neighbour to its left without a test; the rows are as long as the error rows.
constexpr uint32_t kDotRowBytes = kMaxDots + 2 * kErrorRowMargin;

int set_up(GreyDither& dither) {
    const int rc = error_rows_setup(dither.errors, kMaxDots);
    if (rc) return rc;
    uint8_t* rows = static_cast<uint8_t*>(mem_alloc(2 * kDotRowBytes));
    if (!rows) return kErrMemory;
    std::memset(rows, 0, 2 * kDotRowBytes);
    dither.made = rows + kErrorRowMargin;
    dither.before = rows + kDotRowBytes + kErrorRowMargin;
    dither.newJob = false;
    return kOk;
}

void make_dot_row(GreyDither& dither, uint32_t dots, const uint8_t* in) {
    ErrorRows& errors = dither.errors;
    const uint8_t* left = dither.made - 1; // left[i] is the dot before dot i
    error_rows_start_line(errors);
    for (uint32_t i = 0; i < dots; ++i) {
        int v = in[i / 2] + error_rows_take(errors, i);
        if (v < 0) v = 0;
        if (v > 255) v = 255;
        int e = v;
        const bool white = v > 127;
        if (white) {
            e = v - 255;
            if (dither.before[i]) e += dither.correction;
            if (left[i]) e += dither.correction;
        }
        dither.made[i] = white ? 0 : 1;
        error_rows_spread(errors, i, e);
    }
    error_rows_end_line(errors);
}

void pack(const GreyDither& dither, uint32_t dots, uint8_t* out) {
    for (uint32_t i = 0; i < dots; ++i) {
        const uint8_t black = dither.bottomUp ? dither.made[dots - 1 - i] : dither.made[i];
        if (black) out[i / 8] = static_cast<uint8_t>(out[i / 8] | 0x80 >> (i % 8));
    }
}

} // namespace

int grey_dither_line(GreyDither& dither, uint32_t width, const uint8_t* in, uint8_t* first, uint8_t* second) {
    if (dither.newJob) {
        const int rc = set_up(dither);
        if (rc) return rc;
    }
    const uint32_t dots = 2 * width;
    const size_t bytes = (dots + 7) / 8;
    std::memset(first, 0, bytes);
    std::memset(second, 0, bytes);
    uint8_t* rows[2] = {first, second};
    for (uint8_t* out : rows) {
        make_dot_row(dither, dots, in);
        pack(dither, dots, out);
        uint8_t* made = dither.made;
        dither.made = dither.before;
        dither.before = made;
    }
    return kOk;
}
