#include "colour/error_rows.h"

#include <cstring>

#include "colour/error_share.h"
#include "core/arena.h"
#include "core/command.h"

namespace {

void add(int16_t& place, int share) {
    place = static_cast<int16_t>(place + share);
}

} // namespace

int error_rows_setup(ErrorRows& rows, uint32_t width) {
    const size_t entries = size_t{width} + 2 * kErrorRowMargin;
    int16_t* block = static_cast<int16_t*>(mem_alloc(3 * entries * sizeof(int16_t)));
    if (!block) return kErrMemory;
    std::memset(block, 0, 3 * entries * sizeof(int16_t));
    rows.current = block + kErrorRowMargin;
    rows.next = rows.current + entries;
    rows.afterNext = rows.next + entries;
    rows.carryNext = 0;
    rows.carryAfter = 0;
    rows.width = width;
    return kOk;
}

void error_rows_start_line(ErrorRows& rows) {
    rows.carryNext = 0;
    rows.carryAfter = 0;
    std::memset(rows.afterNext - kErrorRowMargin, 0,
                (size_t{rows.width} + 2 * kErrorRowMargin) * sizeof(int16_t));
}

int16_t error_rows_take(ErrorRows& rows, uint32_t x) {
    const int16_t received = static_cast<int16_t>(rows.current[x] + rows.carryNext);
    rows.carryNext = rows.carryAfter;
    rows.carryAfter = 0;
    return received;
}

// Shares for x + 1 and x + 2 beyond the end of the line stay in the carries, which the next line's start
// clears.
void error_rows_spread(ErrorRows& rows, uint32_t x, int e) {
    if (e == 0) return;
    const ErrorShares& t = error_shares(e);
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

void error_rows_end_line(ErrorRows& rows) {
    int16_t* used = rows.current;
    rows.current = rows.next;
    rows.next = rows.afterNext;
    rows.afterNext = used;
}
