// Keys of the real keyboard in BIOS terms, decoded from what the terminal sends.
#pragma once

// Waits for a key at the raw terminal: its character code, or minus the BIOS scan code of an extended key
// that arrives as an escape sequence (-72 up, -75 left, -77 right, -80 down, ...). ESC when the terminal is
// gone.
int tty_read_key();
