#include "platform/dos_stdout.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/fd_io.h"

namespace {

constexpr size_t kStdoutBufferBytes = 65536;

struct StdoutBuffer {
    bool exitHookSet;
    int terminal; // -1 not yet asked

    size_t used;
    char data[kStdoutBufferBytes];
};
StdoutBuffer g_stdout{false, -1, 0, {}};

// At a terminal every finished line goes out at once, so messages of a long command show while it works; the
// open line (a prompt, a counter) stays buffered for the line editor.
void flush_finished_lines() {
    if (g_stdout.terminal < 0) g_stdout.terminal = isatty(STDOUT_FILENO) ? 1 : 0;
    if (!g_stdout.terminal) return;
    size_t end = g_stdout.used;
    while (end > 0 && g_stdout.data[end - 1] != '\n' && g_stdout.data[end - 1] != '\r')
        --end;
    if (end == 0) return;
    fd_write_all(STDOUT_FILENO, g_stdout.data, end);
    memmove(g_stdout.data, g_stdout.data + end, g_stdout.used - end);
    g_stdout.used -= end;
}

void flush_at_exit() {
    dos_flush_stdout();
}

} // namespace

void dos_flush_stdout() {
    // Text that cannot be delivered is dropped: console writes have nobody to report a failure to.
    fd_write_all(STDOUT_FILENO, g_stdout.data, g_stdout.used);
    g_stdout.used = 0;
}

long stdout_buffer_write(const void* buf, size_t count) {
    if (!g_stdout.exitHookSet) {
        g_stdout.exitHookSet = true;
        atexit(flush_at_exit);
    }
    if (count > kStdoutBufferBytes - g_stdout.used) dos_flush_stdout();
    if (count >= kStdoutBufferBytes) return fd_write_all(STDOUT_FILENO, buf, count);
    memcpy(g_stdout.data + g_stdout.used, buf, count);
    g_stdout.used += count;
    if (memchr(buf, '\n', count) || memchr(buf, '\r', count)) flush_finished_lines();
    return static_cast<long>(count);
}

size_t stdout_take_open_line(char* out, size_t capacity) {
    size_t start = g_stdout.used;
    while (start > 0 && g_stdout.data[start - 1] != '\n' && g_stdout.data[start - 1] != '\r')
        --start;
    const size_t length = g_stdout.used - start;
    if (length >= capacity) {
        dos_flush_stdout();
        out[0] = '\0';
        return 0;
    }
    memcpy(out, g_stdout.data + start, length);
    out[length] = '\0';
    g_stdout.used = start;
    dos_flush_stdout();
    return length;
}
