#include "platform/dos.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos_path.h"
#include "platform/tty.h"

extern char** environ;

namespace {

constexpr const char* kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

// 0 when path names a program we may run, else the error a start would give.
int check_program(const char* typed, char* real) {
    if (dos_resolve_path(typed, PathUse::existing, real, PATH_MAX) != 0) return -ENOENT;
    struct stat st;
    if (stat(real, &st) != 0 || !S_ISREG(st.st_mode) || access(real, X_OK) != 0) return -EACCES;
    return 0;
}

// Like DOS, the program is found regardless of case, so CALL MYPROG (upper-cased by the tokenizer) runs
// myprog. The search path is split at ":" and also at ";", as the other directory lists are; an empty entry
// is the current directory.
int find_program(const char* program, char* real) {
    if (!*program) return -ENOENT;
    if (strchr(program, '/') || strchr(program, '\\')) return check_program(program, real);
    const char* list = getenv("PATH");
    if (!list) list = kDefaultSearchPath;
    int result = -ENOENT;
    for (const char* entry = list;; ++entry) {
        const size_t length = strcspn(entry, ":;");
        char candidate[PATH_MAX];
        const int n = snprintf(candidate, sizeof candidate, "%.*s%s%s", static_cast<int>(length), entry,
                               length ? "/" : "", program);
        if (n > 0 && static_cast<size_t>(n) < sizeof candidate) {
            const int found = check_program(candidate, real);
            if (found == 0) return 0;
            if (found == -EACCES) result = -EACCES; // as a shell reports a program it may not run
        }
        entry += length;
        if (!*entry) break;
    }
    return result;
}

// While the child runs, the keys that interrupt it are its own: the program ignores them as a shell's
// system() does, and the child starts with their default actions.
struct IgnoredInterrupts {
    struct sigaction interrupt;
    struct sigaction quit;
};

IgnoredInterrupts ignore_interrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    IgnoredInterrupts saved;
    sigaction(SIGINT, &ignore, &saved.interrupt);
    sigaction(SIGQUIT, &ignore, &saved.quit);
    return saved;
}

void restore_interrupts(const IgnoredInterrupts& saved) {
    sigaction(SIGINT, &saved.interrupt, nullptr);
    sigaction(SIGQUIT, &saved.quit, nullptr);
}

int start_child(const char* real, const char* const* argv, pid_t* pid) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    const int rc = posix_spawn(pid, real, nullptr, &attr, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attr);
    return rc;
}

// A child ended by a signal reports 128 plus the signal number, as shells do.
int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -errno;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

} // namespace

int dos_spawn(const char* program, const char* const* argv) {
    dos_flush_stdout();
    tty_leave_raw();
    char real[PATH_MAX];
    const int found = find_program(program, real);
    if (found != 0) return found;
    const IgnoredInterrupts saved = ignore_interrupts();
    pid_t pid;
    const int rc = start_child(real, argv, &pid);
    const int result = rc != 0 ? -rc : wait_for(pid);
    restore_interrupts(saved);
    return result;
}
