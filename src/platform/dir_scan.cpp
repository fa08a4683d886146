/*
 * Walks a directory by fetching raw records in batches into a stack buffer and passing their names
 * to a callback, with both entry points sharing one loop and one close.
 */
#include "platform/dir_scan.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool is_dot_entry(const char* name) {
    // Tests stop at the terminator; "..a" fails on its third character and is visited.
    return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]));
}

// Visits the records of one getdents64 batch; false once the visitor asked to stop.
bool visit_batch(const char* batch, long length, DirVisitor visit, void* context) {
    for (long offset = 0; offset < length;) {
        const dirent64* entry = reinterpret_cast<const dirent64*>(batch + offset);
        // Advances before the skip below, since records vary in length and a skipped one must
        // still be passed.
        offset += entry->d_reclen;
        if (is_dot_entry(entry->d_name)) continue;
        if (!visit(context, entry->d_name)) return false;
    }
    return true;
}

} // namespace

int dir_scan(const char* directory, DirVisitor visit, void* context) {
    return dir_scan_at(AT_FDCWD, directory, visit, context);
}

int dir_scan_at(int dirFd, const char* directory, DirVisitor visit, void* context) {
    const int fd = openat(dirFd, directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    // Aligned because records are read in place as dirent64.
    alignas(dirent64) char batch[8192];
    for (;;) {
        const long length = getdents64(fd, batch, sizeof batch);
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) break;
        if (!visit_batch(batch, length, visit, context)) break;
    }
    close(fd);
    return 0;
}
