#include "platform/fd_io.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Calls step(done) until count bytes have moved, going on after partial transfers and interruptions; a
// transfer of nothing (the end of the file, a full disk) or another error ends it. Returns the bytes moved.
// Writes wait for room on a descriptor that someone made non-blocking (a terminal shares its mode with every
// program on it): a frame cut short would leave the picture half drawn.
template <class Step> long move_all(size_t count, bool writing, int fd, Step step) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = step(done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (writing && n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
        }
        break; // no space left (a write of 0 bytes or ENOSPC) or another error
    }
    return static_cast<long>(done);
}

} // namespace

long fd_write_all(int fd, const void* buf, size_t count) {
    const char* p = static_cast<const char*>(buf);
    return move_all(count, true, fd, [&](size_t done) { return write(fd, p + done, count - done); });
}

long fd_read_full(int fd, void* buf, size_t count) {
    char* p = static_cast<char*>(buf);
    return move_all(count, false, fd, [&](size_t done) { return read(fd, p + done, count - done); });
}

long fd_pwrite_all(int fd, const void* buf, size_t count, int64_t offset) {
    const char* p = static_cast<const char*>(buf);
    return move_all(count, true, fd, [&](size_t done) {
        return pwrite(fd, p + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    });
}

long fd_pread_full(int fd, void* buf, size_t count, int64_t offset) {
    char* p = static_cast<char*>(buf);
    return move_all(count, false, fd, [&](size_t done) {
        return pread(fd, p + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    });
}

int fd_adopt(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}
