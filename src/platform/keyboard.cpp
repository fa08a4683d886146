#include "platform/dos.h"

#include "platform/bios_keys.h"
#include "platform/scripted_keys.h"
#include "platform/tty.h"
#include "platform/tty_keys.h"

// Scripted keys are never reported as waiting: they are pressed only when the program reads a key, so they
// cannot interrupt SHOW's drawing or end a timed PAUSE early. Only the real keyboard has keys waiting.
bool bios_key_waiting() {
    dos_flush_stdout();
    if (dos_break_pending()) return true;
    return tty_enter_raw() && tty_byte_waiting(0);
}

// Scripted keys come before the real keyboard. With neither, the read answers ESC at once, so a program run
// without a terminal never hangs on a key.
int bios_read_key() {
    dos_flush_stdout();
    if (dos_break_pending()) return kKeyEsc;
    int key;
    if (scripted_key_next(&key)) return key;
    if (!tty_enter_raw()) return kKeyEsc;
    return tty_read_key();
}

void keyboard_reset() {
    scripted_keys_reset();
    tty_reset();
}
