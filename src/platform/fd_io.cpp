#include "platform/fd_io.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"

namespace {

// How often a read that waits for data looks at the Ctrl-C flag.
constexpr int kBreakPollMs = 50;

bool is_regular_file(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// True once data (or the end, or an error) can be read without waiting; false when a Ctrl-C came first. The
// flag is looked at before every wait, since a Ctrl-C that came just before the read began interrupts no
// system call.
bool wait_for_data(int fd) {
    for (;;) {
        if (dos_break_pending()) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, kBreakPollMs);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true; // the read reports the error
    }
}

enum class Direction { kRead, kWrite };

// Calls step(done) until count bytes have moved, going on after partial transfers and interruptions; a
// transfer of nothing (the end of the file, a full disk) or another error ends it. Returns the bytes moved.
// A write to a descriptor that someone made non-blocking (a terminal shares its mode with every program on
// it) takes the rest once there is room: a frame cut short would leave the picture half drawn. A read from a
// pipe or a device that waits for data ends at a Ctrl-C, so that the command reading it can stop; a plain
// file's read is never interrupted.
template <class Step> long move_all(int fd, size_t count, Direction direction, Step step) {
    const bool reading = direction == Direction::kRead;
    const bool mayWait = reading && !is_regular_file(fd);
    size_t done = 0;
    while (done < count) {
        if (mayWait && !wait_for_data(fd)) break;
        const ssize_t n = step(done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR && !(reading && dos_break_pending())) continue;
        if (!reading && n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
        }
        break; // the end of the file, no space left (a write of 0 bytes or ENOSPC) or another error
    }
    return static_cast<long>(done);
}

} // namespace

long fd_write_all(int fd, const void* buf, size_t count) {
    const char* p = static_cast<const char*>(buf);
    return move_all(fd, count, Direction::kWrite,
                    [&](size_t done) { return write(fd, p + done, count - done); });
}

long fd_read_full(int fd, void* buf, size_t count) {
    char* p = static_cast<char*>(buf);
    return move_all(fd, count, Direction::kRead,
                    [&](size_t done) { return read(fd, p + done, count - done); });
}

long fd_pwrite_all(int fd, const void* buf, size_t count, int64_t offset) {
    const char* p = static_cast<const char*>(buf);
    return move_all(fd, count, Direction::kWrite, [&](size_t done) {
        return pwrite(fd, p + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    });
}

long fd_pread_full(int fd, void* buf, size_t count, int64_t offset) {
    char* p = static_cast<char*>(buf);
    return move_all(fd, count, Direction::kRead, [&](size_t done) {
        return pread(fd, p + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    });
}

int fd_adopt(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}
