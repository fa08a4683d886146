#include "platform/dos.h"

#include <time.h>

namespace {

// The PC's timer chip counts at 1193182 Hz and the BIOS adds a tick every 65536 counts: about 18.2 a second.
constexpr int64_t kPitHertz = 1193182;
constexpr int64_t kPitCountsPerTick = 65536;
constexpr int64_t kNanosPerSecond = 1000000000;

struct TimerState {
    bool started;
    int64_t startNanos;
};
TimerState g_timer;

int64_t monotonic_nanos() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

} // namespace

// Counted from the first call (platform_init makes one), not from midnight as on a PC: the count then only
// wraps after years, and callers measure waits as differences anyway.
uint32_t bios_ticks() {
    const int64_t now = monotonic_nanos();
    if (!g_timer.started) {
        g_timer.started = true;
        g_timer.startNanos = now;
    }
    const int64_t elapsed = now - g_timer.startNanos;
    // Whole seconds and the fraction apart, so the product fits in 64 bits however long the program runs.
    const int64_t counts =
        elapsed / kNanosPerSecond * kPitHertz + elapsed % kNanosPerSecond * kPitHertz / kNanosPerSecond;
    return static_cast<uint32_t>(counts / kPitCountsPerTick);
}
