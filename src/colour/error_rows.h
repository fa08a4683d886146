// Sierra's three-row error filter for one colour plane, shared by MAP's dithering and the printer ditherers.
//
// Targets of the error of the pixel at column x (out of 32):        x+1: 5 (t3)  x+2: 3 (t1)
//                                            next line, x-2..x+2:  2 (t2)  4 (t0)  5 (t4)  4 (t0)  2 (t2)
//                                       line after next, x-1..x+1:         2 (t2)  3 (t1)  2 (t2)
// The two targets on the current line are carried in carryNext and carryAfter; the others are added into
// rows.
#pragma once

#include <cstdint>

#include "colour/error_share.h"

constexpr int kErrorRowMargin = 2; // spare entries on either side take the shares that fall off the line

struct ErrorRows {
    int16_t*
        current; // errors for this line; index 0 is column 0, the spare entries lie at -2, -1, width, width+1
    int16_t* next;      // for the next line
    int16_t* afterNext; // for the line after it
    int16_t carryNext;  // what the next pixel of this line receives
    int16_t carryAfter; // what the pixel after the next receives
    uint32_t width;
};

// Takes the three rows from the memory arena, all zero. Returns 0, or 2 when the arena is exhausted.
[[nodiscard]] int error_rows_setup(ErrorRows& rows, uint32_t width);
// At the start of every line: nothing is carried in from the line before, and the row after next starts
// empty.
void error_rows_start_line(ErrorRows& rows);
// The error that pixel x receives (its row entry plus the carry), in 16-bit arithmetic; the carries move one
// place on. Pixels are taken left to right. Inline, with error_rows_spread: they run for every pixel.
inline int16_t error_rows_take(ErrorRows& rows, uint32_t x) {
    const auto received = static_cast<int16_t>(rows.current[x] + rows.carryNext);
    rows.carryNext = rows.carryAfter;
    rows.carryAfter = 0;
    return received;
}

// Adds the shares of e (-255..255) to the targets of pixel x. Shares for x + 1 and x + 2 beyond the end of
// the line stay in the carries, which the next line's start clears.
inline void error_rows_spread(ErrorRows& rows, uint32_t x, int e) {
    if (e == 0) return;
    const ErrorShares& t = error_shares(e);
    const auto add = [](int16_t& place, int share) { place = static_cast<int16_t>(place + share); };
    add(rows.carryNext, t.t3);
    add(rows.carryAfter, t.t1);
    int16_t* next = rows.next + x;
    add(next[-2], t.t2);
    add(next[-1], t.t0);
    add(next[0], t.t4);
    add(next[1], t.t0);
    add(next[2], t.t2);
    int16_t* after = rows.afterNext + x;
    add(after[-1], t.t2);
    add(after[0], t.t1);
    add(after[1], t.t2);
}
// At the end of a line: the next row becomes the current one, the one after next the next one, and the used
// row comes back as the row after next.
void error_rows_end_line(ErrorRows& rows);
