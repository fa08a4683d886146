// The real keyboard: the controlling terminal, switched to raw input (no line editing, no echo) while the
// program reads keys, and given back its own mode before line input, a child program, and the end.
#pragma once

// Opens the terminal when needed and makes its input raw. False when there is no terminal keyboard: standard
// input is not a terminal, or the controlling terminal cannot be opened.
bool tty_enter_raw();
// Gives the terminal its own mode back. Safe in a signal handler.
void tty_leave_raw();
bool tty_is_raw();
// Whether a byte arrives within timeoutMs (0: only what is there already).
bool tty_byte_waiting(int timeoutMs);
int tty_read_byte(); // 0 to 255, or -1 when the terminal is gone
// While set, hook is called when the terminal has changed its size: at the start of the next wait for a
// byte, or during one at once. nullptr stops watching and gives SIGWINCH its own handling back.
void tty_set_resize_hook(void (*hook)());

// Start-up state, for tests: leaves raw mode, closes the terminal and looks for it again on the next use.
void tty_reset();
