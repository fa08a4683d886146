// The directories that hold the temporary files of this process, and every other private directory.
//
// Whoever holds the lock of a directory (flock on the directory itself) owns the names that the instances
// share in it. The lock lives on the directory's inode, so no file that a cleaner of temporary directories
// may remove stands for it, and it ends with the process that holds it whatever happens to its names. A
// process that finds the lock held makes a directory of its own inside, under a name no other process can
// have (its process number and random letters, made exclusively), and holds that directory's lock for its
// whole run: a directory of that kind whose lock can be taken belongs to a process that is gone.
#include "platform/dos.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/dir_scan.h"
#include "platform/fd_io.h"
#include "platform/private_dir.h"

namespace {

constexpr int kHeldMax = 2; // the directory in use and, while SET TEMPDIR moves the files, the new one
constexpr const char* kOwnPrefix = ".gx";
constexpr int kOwnAttempts = 16;

struct HeldDir {
    bool inUse;
    bool shared;
    int fd;       // the directory, locked
    int parentFd; // a directory of the process's own: the directory it was made in
    char name[NAME_MAX + 1];
    char path[PATH_MAX]; // "" for the current directory, else without a closing "/"
};

struct TempDirs {
    HeldDir held[kHeldMax];
};
TempDirs g_tempDirs; // the process's own record: descriptors live as long as the process

bool is_users_alone(const struct stat& st) {
    return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// "\\" separates directories as "/" does; closing separators go, except for the root itself.
bool copy_directory_text(const char* dir, char* out, size_t capacity) {
    size_t n = std::strlen(dir);
    if (n >= capacity) return false;
    for (size_t i = 0; i < n; ++i)
        out[i] = dir[i] == '\\' ? '/' : dir[i];
    while (n > 1 && out[n - 1] == '/')
        --n;
    out[n] = '\0';
    return true;
}

bool join_path(char* out, size_t capacity, const char* dir, const char* name) {
    const int n = dir[0] ? std::snprintf(out, capacity, "%s%s%s", dir, std::strcmp(dir, "/") ? "/" : "", name)
                         : std::snprintf(out, capacity, "%s", name);
    return n > 0 && static_cast<size_t>(n) < capacity;
}

// A symbolic link is followed only when the user or the system made it, so that a link planted in a shared
// directory cannot lead the temporary files elsewhere.
bool trusted_link(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) return true; // the open that follows reports it
    return !S_ISLNK(st.st_mode) || st.st_uid == geteuid() || st.st_uid == 0;
}

// Removes every plain file and link of the user in the directory (a directory of a process's own holds
// nothing else). Allocates nothing.
bool remove_own_file(void* context, const char* name) {
    const int dirFd = *static_cast<const int*>(context);
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) && st.st_uid == geteuid())
        unlinkat(dirFd, name, 0);
    return true;
}

void empty_directory(int dirFd) {
    dir_scan_at(dirFd, ".", remove_own_file, &dirFd);
}

// ".gx" + process number + "-" + the random letters.
bool is_own_dir_name(const char* name) {
    if (std::strncmp(name, kOwnPrefix, 3) != 0) return false;
    const char* p = name + 3;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (*p++ != '-') return false;
    return std::strlen(p) == kRandomLetters;
}

// A directory of a process's own whose lock nobody holds was left by a process that is gone (killed, or a
// machine that went down): it and its files are removed. Anything else is left alone.
bool remove_if_abandoned(void* context, const char* name) {
    const int baseFd = *static_cast<const int*>(context);
    if (!is_own_dir_name(name)) return true;
    const int own = openat(baseFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (own < 0) return true;
    struct stat st;
    if (fstat(own, &st) == 0 && st.st_uid == geteuid() && flock(own, LOCK_EX | LOCK_NB) == 0) {
        empty_directory(own);
        unlinkat(baseFd, name, AT_REMOVEDIR);
    }
    close(own);
    return true;
}

void remove_abandoned(int baseFd) {
    dir_scan_at(baseFd, ".", remove_if_abandoned, &baseFd);
}

// A new directory of this process's own in base, locked. The name is checked once the lock is held: a
// process that was clearing abandoned directories may have taken the empty new one for such.
bool make_own_dir(int baseFd, HeldDir& held) {
    for (int attempt = 0; attempt < kOwnAttempts; ++attempt) {
        char letters[kRandomLetters + 1];
        random_letters(letters);
        std::snprintf(held.name, sizeof held.name, "%s%u-%s", kOwnPrefix, static_cast<unsigned>(getpid()),
                      letters);
        if (mkdirat(baseFd, held.name, 0700) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const int fd = fd_adopt(openat(baseFd, held.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd < 0) continue;
        struct stat opened;
        struct stat named;
        const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (locked && fstat(fd, &opened) == 0 &&
            fstatat(baseFd, held.name, &named, AT_SYMLINK_NOFOLLOW) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            held.fd = fd;
            held.parentFd = baseFd;
            return true;
        }
        close(fd);
    }
    return false;
}

// The directory the files go in: dir itself when it is the user's alone, else the user's own private
// directory inside it ("gradix-" and the user number), made when missing.
int open_base(const char* typed, char* path, size_t capacity) {
    if (!trusted_link(typed[0] ? typed : ".")) return -1;
    int fd = fd_adopt(open(typed[0] ? typed : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return -1;
    }
    if (is_users_alone(st)) {
        std::strcpy(path, typed);
        return fd;
    }
    char name[32];
    std::snprintf(name, sizeof name, "gradix-%u", static_cast<unsigned>(geteuid()));
    mkdirat(fd, name, 0700); // it may exist already; what is there is checked below
    const int privateFd = fd_adopt(openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    close(fd);
    if (privateFd < 0) return -1;
    // Ours: its rights are narrowed if they were ever widened. Somebody else's: not used at all.
    if (fstat(privateFd, &st) != 0 || st.st_uid != geteuid() || fchmod(privateFd, 0700) != 0 ||
        !join_path(path, capacity, typed, name)) {
        close(privateFd);
        return -1;
    }
    return privateFd;
}

HeldDir* held_dir(int temp) {
    if (temp < 0 || temp >= kHeldMax || !g_tempDirs.held[temp].inUse) return nullptr;
    return &g_tempDirs.held[temp];
}

} // namespace

void random_letters(char* out) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomLetters];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's randomness the clock will do: the name is made exclusively in any case.
        const unsigned long seed = static_cast<unsigned long>(bios_ticks()) * 2654435761u + getpid();
        for (int i = 0; i < kRandomLetters; ++i)
            bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    for (int i = 0; i < kRandomLetters; ++i)
        out[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
    out[kRandomLetters] = '\0';
}

int dos_temp_claim(const char* dir) {
    int temp = 0;
    while (temp < kHeldMax && g_tempDirs.held[temp].inUse)
        ++temp;
    if (temp == kHeldMax) return kTempUnusable;
    char typed[PATH_MAX];
    HeldDir held{};
    if (!copy_directory_text(dir, typed, sizeof typed)) return kTempUnusable;
    const int base = open_base(typed, held.path, sizeof held.path);
    if (base < 0) return kTempUnusable;
    if (faccessat(base, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        close(base);
        return kTempUnusable;
    }
    remove_abandoned(base);
    if (flock(base, LOCK_EX | LOCK_NB) == 0) {
        held.shared = true;
        held.fd = base;
        held.parentFd = -1;
    } else {
        char basePath[PATH_MAX];
        std::strcpy(basePath, held.path);
        if (!make_own_dir(base, held) || !join_path(held.path, sizeof held.path, basePath, held.name)) {
            if (held.fd > 0) close(held.fd);
            close(base);
            return kTempUnusable;
        }
    }
    held.inUse = true;
    g_tempDirs.held[temp] = held;
    return temp;
}

bool dos_temp_shared(int temp) {
    const HeldDir* held = held_dir(temp);
    return held && held->shared;
}

const char* dos_temp_path(int temp) {
    const HeldDir* held = held_dir(temp);
    return held ? held->path : "";
}

void dos_temp_release(int temp) {
    HeldDir* held = held_dir(temp);
    if (!held) return;
    if (!held->shared) {
        empty_directory(held->fd);
        unlinkat(held->parentFd, held->name, AT_REMOVEDIR);
        close(held->parentFd);
    }
    close(held->fd);
    held->inUse = false;
}

// Across file systems the file is copied into a private file of the other directory, then removed.
int dos_temp_move(int from, int to, const char* name) {
    const HeldDir* source = held_dir(from);
    const HeldDir* target = held_dir(to);
    if (!source || !target) return -1;
    if (renameat(source->fd, name, target->fd, name) == 0) return 0;
    if (errno == ENOENT) return 0; // nothing to move
    if (errno != EXDEV) return -1;
    const int in = private_open_at(source->fd, name);
    if (in < 0) return -1;
    const int out = private_create_at(target->fd, name);
    bool copied = out >= 0;
    static char chunk[1 << 16];
    for (long n; copied && (n = fd_read_full(in, chunk, sizeof chunk)) > 0;)
        copied = fd_write_all(out, chunk, static_cast<size_t>(n)) == n;
    close(in);
    if (out >= 0 && close(out) != 0) copied = false;
    if (!copied) {
        unlinkat(target->fd, name, 0);
        return -1;
    }
    unlinkat(source->fd, name, 0);
    return 0;
}

int private_dir_open(const char* path, PrivateDir* out) {
    char text[PATH_MAX];
    if (!copy_directory_text(path, text, sizeof text)) return -1;
    char* slash = std::strrchr(text, '/');
    const char* name = slash ? slash + 1 : text;
    if (!*name || std::strlen(name) > NAME_MAX || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return -1;
    std::strcpy(out->name, name);
    if (slash) *slash = '\0';
    const char* dir = !slash ? "" : slash == text ? "/" : text;
    for (const HeldDir& held : g_tempDirs.held) {
        if (held.inUse && std::strcmp(held.path, dir) == 0) {
            out->fd = held.fd;
            out->borrowed = true;
            return 0;
        }
    }
    const int fd = open(dir[0] ? dir : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !is_users_alone(st)) {
        close(fd);
        return -1;
    }
    out->fd = fd;
    out->borrowed = false;
    return 0;
}

void private_dir_close(const PrivateDir& dir) {
    if (!dir.borrowed) close(dir.fd);
}

int64_t dos_free_space(const char* directory) {
    struct statvfs st;
    if (statvfs(directory[0] ? directory : ".", &st) != 0) return -1;
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}
