// A lock file that tells processes sharing a directory which of them owns the names in it.
#include "platform/dos.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_path.h"
#include "platform/fd_io.h"

namespace {

// A holder removes the lock file at its end. A process that opened the old file just before may then win the
// lock of a file that no longer has the name; it notices that and tries again with the new file.
constexpr int kAttempts = 4;

bool still_named(int fd, const char* real) {
    struct stat held;
    struct stat named;
    if (fstat(fd, &held) != 0 || lstat(real, &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

int dos_try_lock(const char* path) {
    char real[PATH_MAX];
    if (dos_resolve_path(path, PathUse::create, real, sizeof real) != 0) return kLockNoDirectory;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = fd_adopt(open(real, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kLockNoDirectory : kLockHeld;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return kLockHeld;
        }
        if (still_named(fd, real)) return fd;
        close(fd);
    }
    return kLockHeld;
}

// Allocates nothing, so the end of the program may call it from a signal handler.
void dos_unlock(int handle, const char* path) {
    char real[PATH_MAX];
    if (dos_resolve_path(path, PathUse::existing, real, sizeof real) == 0 && still_named(handle, real))
        unlink(real);
    close(handle);
}

uint32_t dos_process_id() {
    return static_cast<uint32_t>(getpid());
}
