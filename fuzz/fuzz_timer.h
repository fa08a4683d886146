// Ctrl-C for fuzz targets whose input may ask for a picture that takes long to make (a load of a small file
// that describes a huge picture, a command that multiplies the size): a timer sends SIGINT once a command has
// run for a while, so that it stops as the user would stop it, and the interrupted paths are fuzzed too. One
// that does not stop runs into libFuzzer's timeout, which is a finding.
#pragma once

#include <csignal>
#include <ctime>

#include "platform/dos.h"
#include "platform/interrupt.h"

// Once per process: the program's own Ctrl-C handling and the timer that will deliver it.
inline timer_t fuzz_interrupt_timer() {
    static timer_t timer = [] {
        platform_init(nullptr);
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGINT;
        timer_t t{};
        timer_create(CLOCK_MONOTONIC, &event, &t);
        return t;
    }();
    return timer;
}

// The time the next command gets before Ctrl-C comes; 0 stops the timer.
inline void fuzz_interrupt_after(long milliseconds) {
    itimerspec when{};
    when.it_value.tv_sec = milliseconds / 1000;
    when.it_value.tv_nsec = milliseconds % 1000 * 1000000;
    timer_settime(fuzz_interrupt_timer(), 0, &when, nullptr);
}

// Runs one command line with the timer: the Ctrl-C of a command before is not the first of two, and one that
// came after the command is taken.
inline int fuzz_command_stopped_after(const char* line, long milliseconds) {
    break_key_typed();
    fuzz_interrupt_after(milliseconds);
    const int rc = fuzz_command(line);
    fuzz_interrupt_after(0);
    dos_break_take();
    return rc;
}
