#include "platform/dos.h"

#include <cerrno>
#include <unistd.h>

#include "platform/interrupt.h"
#include "platform/line_editor.h"
#include "platform/tty.h"

namespace {

// One byte at a time, so nothing beyond the line is taken from standard input: a child program or a later
// read finds the rest where it was. The line feed ends a line and a carriage return just before it is
// dropped; a carriage return at the very end of the input counts as a line end too. A Ctrl-C, pending or
// coming while the line is read, drops what was read of it, so that the caller shows a fresh prompt.
int read_plain_line(char* buf, int capacity, bool* truncated) {
    if (dos_break_take()) {
        buf[0] = '\0';
        return 0;
    }
    int count = 0;
    bool any = false;
    bool pendingReturn = false;
    auto keep = [&](char c) {
        if (count < capacity - 1)
            buf[count++] = c;
        else
            *truncated = true;
    };
    for (;;) {
        char c;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) {
            if (!dos_break_take()) continue;
            buf[0] = '\0';
            *truncated = false;
            return 0;
        }
        if (n <= 0) break; // a read error ends the input like its end
        break_key_typed();
        any = true;
        if (c == '\n') break;
        if (pendingReturn) keep('\r');
        pendingReturn = c == '\r';
        if (!pendingReturn) keep(c);
    }
    buf[count] = '\0';
    return any ? count : -1;
}

} // namespace

int dos_read_line(char* buf, int capacity, bool* truncated) {
    *truncated = false;
    if (capacity < 1) return -1;
    if (line_editor_usable()) return line_editor_read(buf, capacity, truncated);
    dos_flush_stdout();
    tty_leave_raw(); // standard input may still be the terminal, with output redirected
    return read_plain_line(buf, capacity, truncated);
}

void dos_set_command_completion(CompletionSource source) {
    line_editor_set_commands(source);
}
