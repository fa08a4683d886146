#include "platform/dos.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "platform/tty.h"

namespace {

struct ProcessState {
    void (*onEnd)();
};
ProcessState g_process;

// Interrupted or told to end: the terminal gets its mode back and the end routine removes the temporary files
// (the file services it uses allocate nothing, so they are safe here), then the process ends with the status
// a shell expects of that signal.
void end_by_signal(int number) {
    tty_leave_raw();
    if (g_process.onEnd) g_process.onEnd();
    _exit(128 + number);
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
    catch_unless_ignored(SIGINT, end_by_signal);
    catch_unless_ignored(SIGTERM, end_by_signal);
    catch_unless_ignored(SIGHUP, end_by_signal);
    catch_unless_ignored(SIGTSTP, stop_by_signal);
}

bool platform_stdin_is_terminal() {
    return isatty(STDIN_FILENO) != 0;
}
