/*
 * Keeps the three rows in one arena block and moves only pointers between lines, so each line
 * needs its start call, its pixels, then its end call.
 */
#include "colour/error_rows.h"

#include <cstring>

#include "core/arena.h"
#include "core/command.h"

int error_rows_setup(ErrorRows& rows, uint32_t width) {
    const size_t entries = size_t{width} + 2 * kErrorRowMargin;
    int16_t* block = static_cast<int16_t*>(mem_alloc(3 * entries * sizeof(int16_t)));
    if (!block) return kErrMemory;
    std::memset(block, 0, 3 * entries * sizeof(int16_t));
    // Rows lie width + 4 entries apart, so index -2 of each stays inside the block.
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
    // After a rotation this row still holds a finished line's errors, which new shares would be
    // added to.
    std::memset(rows.afterNext - kErrorRowMargin, 0,
                (size_t{rows.width} + 2 * kErrorRowMargin) * sizeof(int16_t));
}

void error_rows_end_line(ErrorRows& rows) {
    int16_t* used = rows.current;
    rows.current = rows.next;
    rows.next = rows.afterNext;
    rows.afterNext = used;
}
