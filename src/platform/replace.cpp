// Files written whole or not at all. The bytes go to a new file beside the old one, under a hidden name of
// its own; only when all of them are written does the new file take the old one's name, in one rename. Until
// then the old file is untouched, so a save that fails half-way, or a full disk, costs nothing.
#include "platform/dos.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_path.h"
#include "platform/fd_io.h"
#include "platform/private_dir.h"

namespace {

constexpr int kPendingMax = 8;        // more than the six file slots that can write at once
constexpr mode_t kNewFileMode = 0644; // the umask still applies

struct Replacement {
    int handle; // 0: the entry is free
    bool keepMode;
    mode_t mode;
    uid_t owner;
    gid_t group;
    char newPath[PATH_MAX]; // the file being written
    char path[PATH_MAX];    // the name it takes at the commit
};

struct Replacements {
    Replacement pending[kPendingMax];
};
Replacements g_replacements; // the process's own record: what it holds lives as long as the process

Replacement* pending_for(int handle) {
    for (Replacement& r : g_replacements.pending)
        if (r.handle == handle && handle > 0) return &r;
    return nullptr;
}

Replacement* free_entry() {
    for (Replacement& r : g_replacements.pending)
        if (r.handle == 0) return &r;
    return nullptr;
}

// The new file's name: "." and the old name, then random letters, beside it (within the longest name).
bool new_name(const char* path, char* out) {
    const char* slash = std::strrchr(path, '/');
    const size_t dirLength = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    const char* base = path + dirLength;
    char letters[kRandomLetters + 1];
    random_letters(letters);
    const int keep = static_cast<int>(std::strlen(base) < NAME_MAX - 8 ? std::strlen(base) : NAME_MAX - 8);
    const int n =
        std::snprintf(out, PATH_MAX, "%.*s.%.*s.%s", static_cast<int>(dirLength), path, keep, base, letters);
    return n > 0 && n < PATH_MAX;
}

int open_direct(const char* real) {
    return fd_adopt(open(real, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode));
}

} // namespace

int dos_create_replacing(const char* path) {
    char typed[PATH_MAX];
    if (dos_resolve_path(path, PathUse::create, typed, sizeof typed) != 0) return -1;
    struct stat st;
    const bool exists = stat(typed, &st) == 0;
    // A device, a pipe or a dangling link is written as it is: there is no old file to keep.
    if (!exists) {
        struct stat link;
        if (lstat(typed, &link) == 0) return open_direct(typed);
    } else if (!S_ISREG(st.st_mode)) {
        return S_ISDIR(st.st_mode) ? -1 : open_direct(typed);
    }
    // A file that may not be written is not replaced either; a link to one is written through, so the new
    // file goes beside the file the link names and the link stays.
    char real[PATH_MAX];
    if (exists && (faccessat(AT_FDCWD, typed, W_OK, AT_EACCESS) != 0 || !realpath(typed, real))) return -1;
    if (!exists) std::strcpy(real, typed);
    Replacement* r = free_entry();
    if (!r) return -1;
    Replacement entry{};
    std::strcpy(entry.path, real);
    entry.keepMode = exists;
    entry.mode = st.st_mode & 07777;
    entry.owner = st.st_uid;
    entry.group = st.st_gid;
    int handle = -1;
    for (int attempt = 0; attempt < 8 && handle < 0; ++attempt) {
        if (!new_name(real, entry.newPath)) return -1;
        // Made for the user alone until the commit gives it the old file's rights: the bytes of a private
        // file must not be readable on the way.
        handle = fd_adopt(open(entry.newPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               exists ? 0600 : kNewFileMode));
        if (handle < 0 && errno != EEXIST) break;
    }
    if (handle < 0) {
        // A directory that takes no new file while the file itself may be written: the old way, in place.
        if (exists && (errno == EACCES || errno == EPERM)) return open_direct(real);
        return -1;
    }
    entry.handle = handle;
    *r = entry;
    return handle;
}

int dos_commit(int handle) {
    Replacement* r = pending_for(handle);
    if (!r) {
        dos_close(handle);
        return 0;
    }
    bool ok = true;
    if (r->keepMode) {
        // The old file's owner keeps it where the user may give it to them (root may); otherwise the new
        // file is the user's, as any replacement made by them would be.
        if (r->owner != geteuid() || r->group != getegid()) {
            [[maybe_unused]] const int given = fchown(handle, r->owner, r->group);
        }
        ok = fchmod(handle, r->mode) == 0;
    }
    ok = close(handle) == 0 && ok; // a file system that reports lost data only at the close
    ok = ok && rename(r->newPath, r->path) == 0;
    if (!ok) unlink(r->newPath);
    r->handle = 0;
    return ok ? 0 : -1;
}

void dos_discard(int handle) {
    Replacement* r = pending_for(handle);
    if (r) {
        unlink(r->newPath);
        r->handle = 0;
    }
    dos_close(handle);
}

void dos_discard_all() {
    for (Replacement& r : g_replacements.pending) {
        if (r.handle == 0) continue;
        unlink(r.newPath);
        close(r.handle);
        r.handle = 0;
    }
}
