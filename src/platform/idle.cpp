/*
 * Pauses the caller for 5 ms, less when a signal interrupts.
 */
#include <time.h>

#include "platform/dos.h"

void dos_idle() {
    const timespec pause{0, 5 * 1000 * 1000};
    nanosleep(&pause, nullptr);
}
