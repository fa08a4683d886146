// What PRINT keeps between commands, and the output buffer it hands to the printer routine it runs.
#pragma once

#include <cstdint>

struct PrintState {
    int16_t
        horizontalPosition; // set by PRINT's argument and kept for later jobs; the PaintJet header uses it
    uint8_t* jobBlock;      // the output file's buffer, taken by PRINT for the routine it runs; valid
                            // only while that PRINT command runs
};
extern PrintState g_print;
void print_state_reset();

// The output file slot: 8192 bytes go to disk at once; the largest block sent (a LaserJet dot row of 300
// bytes, or a header) fits in the record beyond them.
constexpr uint32_t kJobBufferSize = 8192;
constexpr int32_t kJobRecordSize = 512;
