// Standard output (handle 1), held in one buffer so that console text reaches the terminal or file in large
// writes. It is delivered by dos_flush_stdout, before every wait for input or a key, before a child program
// runs, and at the end of the process.
#pragma once

#include <cstddef>

long stdout_buffer_write(const void* buf, size_t count); // count, or fewer when a direct write fell short

// Delivers everything before the last line end and hands back the unfinished line after it (a prompt),
// removed from the buffer, so a line editor can print it itself. Returns its length; when it does not fit in
// out (capacity bytes, terminated) everything is delivered and 0 is returned.
size_t stdout_take_open_line(char* out, size_t capacity);
