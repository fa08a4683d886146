#include "platform/dos.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_path.h"
#include "platform/dos_stdout.h"
#include "platform/fd_io.h"
#include "platform/private_dir.h"

namespace {

constexpr mode_t kNormalFileMode = 0644;  // "normal attributes": the umask still applies
constexpr mode_t kPrivateFileMode = 0600; // for the user alone

int open_resolved(const char* path, PathUse use, int flags, mode_t mode) {
    char real[PATH_MAX];
    if (dos_resolve_path(path, use, real, sizeof real) != 0) return -1;
    return fd_adopt(open(real, flags | O_CLOEXEC, mode));
}

// A private file may be reused only when it is a plain file of this user with no other name: otherwise it
// could be somebody else's file, or a link planted to make us write elsewhere.
bool is_own_single_file(int fd, struct stat& st) {
    if (fstat(fd, &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

} // namespace

int dos_create(const char* path) {
    return open_resolved(path, PathUse::create, O_WRONLY | O_CREAT | O_TRUNC, kNormalFileMode);
}

// An old file is replaced by a new one once it is known to be ours, never truncated: ext4 takes a file cut to
// length 0 for one being rewritten in place and starts writing it to disk as soon as it is closed, a wait of
// tens of milliseconds per plane and disk traffic that a temporary file never needs. An empty file is used as
// it is. The new name is made exclusively, so nothing planted in between is opened.
int private_create_at(int dirFd, const char* name) {
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
    const int handle = fd_adopt(openat(dirFd, name, flags | O_CREAT, kPrivateFileMode));
    if (handle < 0) return -1;
    struct stat st;
    if (!is_own_single_file(handle, st) || fchmod(handle, kPrivateFileMode) != 0) {
        close(handle);
        return -1;
    }
    if (st.st_size == 0) return handle;
    close(handle);
    if (unlinkat(dirFd, name, 0) != 0) return -1;
    return fd_adopt(openat(dirFd, name, flags | O_CREAT | O_EXCL, kPrivateFileMode));
}

int private_open_at(int dirFd, const char* name) {
    const int handle = fd_adopt(openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (handle < 0) return -1;
    struct stat st;
    if (fstat(handle, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(handle);
        return -1;
    }
    return handle;
}

int dos_create_private(const char* path) {
    PrivateDir dir;
    if (private_dir_open(path, &dir) != 0) return -1;
    const int handle = private_create_at(dir.fd, dir.name);
    private_dir_close(dir);
    return handle;
}

int dos_open_private(const char* path) {
    PrivateDir dir;
    if (private_dir_open(path, &dir) != 0) return -1;
    const int handle = private_open_at(dir.fd, dir.name);
    private_dir_close(dir);
    return handle;
}

int dos_delete_private(const char* path) {
    PrivateDir dir;
    if (private_dir_open(path, &dir) != 0) return -1;
    const int rc = unlinkat(dir.fd, dir.name, 0);
    private_dir_close(dir);
    return rc == 0 ? 0 : -1;
}

int dos_open_read(const char* path) {
    const int handle = open_resolved(path, PathUse::existing, O_RDONLY, 0);
    if (handle < 0) return -1;
    struct stat st;
    if (fstat(handle, &st) != 0 || S_ISDIR(st.st_mode)) { // DOS cannot open a directory as a file
        close(handle);
        return -1;
    }
    return handle;
}

long dos_read(int handle, void* buf, size_t count) {
    return fd_read_full(handle, buf, count);
}

long dos_write(int handle, const void* buf, size_t count) {
    if (handle == kStdoutHandle) return stdout_buffer_write(buf, count);
    return fd_write_all(handle, buf, count);
}

long dos_read_at(int handle, void* buf, size_t count, int64_t offset) {
    return offset < 0 ? 0 : fd_pread_full(handle, buf, count, offset);
}

long dos_write_at(int handle, const void* buf, size_t count, int64_t offset) {
    return offset < 0 ? 0 : fd_pwrite_all(handle, buf, count, offset);
}

int64_t dos_tell(int handle) {
    const off_t at = lseek(handle, 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

int dos_truncate(int handle, int64_t length) {
    return length >= 0 && ftruncate(handle, static_cast<off_t>(length)) == 0 ? 0 : -1;
}

int dos_seek(int handle, int64_t offset) {
    if (offset < 0) return -1;
    return lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0 ? -1 : 0;
}

void dos_close(int handle) {
    // The standard handles stay open for the whole run; closing standard output only delivers its text.
    if (handle == kStdoutHandle) dos_flush_stdout();
    if (handle > STDERR_FILENO) close(handle);
}

int dos_delete(const char* path) {
    char real[PATH_MAX];
    if (dos_resolve_path(path, PathUse::existing, real, sizeof real) != 0) return -1;
    return unlink(real) == 0 ? 0 : -1;
}

int64_t dos_file_size(int handle) {
    struct stat st;
    if (fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

bool dos_file_trusted(int handle) {
    struct stat st;
    if (fstat(handle, &st) != 0) return false;
    return (st.st_uid == geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
