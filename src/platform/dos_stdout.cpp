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
    size_t used;
    char data[kStdoutBufferBytes];
};
StdoutBuffer g_stdout;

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
