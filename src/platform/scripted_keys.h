// Keystrokes scripted in the environment variable GX_KEYS, comma-separated: UP, DOWN, LEFT, RIGHT, ENTER,
// ESC, SPACE (in any case) or a single character. They are pressed one at a time, each when the program reads
// a key.
#pragma once

// Takes the next scripted key; false when none is left.
bool scripted_key_next(int* key);
// Start-up state: GX_KEYS is read again at the next key.
void scripted_keys_reset();
