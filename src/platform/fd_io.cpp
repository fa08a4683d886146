#include "platform/fd_io.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

long fd_write_all(int fd, const void* buf, size_t count) {
    const char* p = static_cast<const char*>(buf);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = write(fd, p + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A descriptor that someone made non-blocking (a terminal shares its mode with every program on it)
        // takes the rest once there is room: a frame cut short would leave the picture half drawn.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
        }
        break; // no space left (a write of 0 bytes or ENOSPC) or another error
    }
    return static_cast<long>(done);
}

long fd_read_full(int fd, void* buf, size_t count) {
    char* p = static_cast<char*>(buf);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = read(fd, p + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    return static_cast<long>(done);
}

int fd_adopt(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}
