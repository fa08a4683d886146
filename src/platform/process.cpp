#include "platform/dos.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "platform/interrupt.h"
#include "platform/tty.h"

namespace {

// The flags are lock-free atomics, which a signal handler may set and the worker threads may read.
struct ProcessState {
    void (*onEnd)();
    std::atomic<int> breakPending; // a Ctrl-C that no command or prompt has taken yet
    std::atomic<int> breakTaken;   // the last Ctrl-C was taken, and no key has been typed since
};
static_assert(std::atomic<int>::is_always_lock_free);
ProcessState g_process;

// Interrupted or told to end: the terminal gets its mode back and the end routine removes the temporary files
// (the file services it uses allocate nothing, so they are safe here), then the process ends with the status
// a shell expects of that signal.
void end_by_signal(int number) {
    tty_leave_raw();
    dos_discard_all(); // a save in progress leaves its old file as it was
    if (g_process.onEnd) g_process.onEnd();
    _exit(128 + number);
}

// Ctrl-C asks the running command to stop, as DOS's Ctrl-Break check does; only a flag is set here. One that
// comes before the last was taken (a command that does not stop), or right after it with no key typed in
// between, means the user wants out: the program ends as for SIGTERM.
void interrupt_by_signal(int number) {
    if (g_process.breakPending || g_process.breakTaken) end_by_signal(number);
    g_process.breakPending = 1;
}

void install(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask); // one handler at a time
    sigaction(number, &action, nullptr);
}

// Stopped from the keyboard while keys are read raw: the terminal gets its own mode for the shell, and raw
// input again when the program continues.
void stop_by_signal(int) {
    const int savedErrno = errno;
    const bool raw = tty_is_raw();
    tty_leave_raw();
    install(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP); // the process stops here until it is continued
    install(SIGTSTP, stop_by_signal);
    if (raw) tty_enter_raw();
    errno = savedErrno;
}

// A signal ignored when the program started (a background job without job control) stays ignored.
void catch_unless_ignored(int number, void (*handler)(int)) {
    struct sigaction current;
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
    install(number, handler);
}

} // namespace

void platform_init(void (*on_end)()) {
    g_process.onEnd = on_end;
    bios_ticks(); // the tick count starts with the program
    catch_unless_ignored(SIGINT, interrupt_by_signal);
    catch_unless_ignored(SIGTERM, end_by_signal);
    catch_unless_ignored(SIGHUP, end_by_signal);
    catch_unless_ignored(SIGTSTP, stop_by_signal);
    // A limit on the size of files is a full disk to the program: the write fails and is reported as such,
    // rather than the process being ended.
    install(SIGXFSZ, SIG_IGN);
}

bool dos_break_pending() {
    return g_process.breakPending != 0;
}

// breakTaken is set before breakPending is cleared, so a Ctrl-C in between still counts as a second one.
bool dos_break_take() {
    if (!g_process.breakPending) return false;
    g_process.breakTaken = 1;
    g_process.breakPending = 0;
    return true;
}

void break_key_typed() {
    g_process.breakTaken = 0;
}

bool platform_stdin_is_terminal() {
    return isatty(STDIN_FILENO) != 0;
}
