#include "platform/tty.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/fd_io.h"
#include "platform/interrupt.h"

namespace {

struct TtyState {
    bool looked;      // the terminal was looked for
    bool exitHookSet; // the terminal's mode is given back at exit
    int fd;           // -1 when there is no terminal keyboard
    volatile sig_atomic_t raw;
    termios own;                      // the mode to give back
    void (*resizeHook)();             // nullptr: resizes are not watched
    volatile sig_atomic_t resized;    // set by SIGWINCH while they are
    struct sigaction ownResizeAction; // the one to give back
};
TtyState g_tty{false, false, -1, 0, {}, nullptr, 0, {}};

void note_resize(int) {
    g_tty.resized = 1;
}

// Standard input decides, not only the existence of a controlling terminal: a run fed from a file or a pipe
// is not interactive, and its keys come from GX_KEYS alone, whatever terminal the program was started from.
void look_for_terminal() {
    g_tty.looked = true;
    if (!isatty(STDIN_FILENO)) return;
    g_tty.fd = fd_adopt(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
}

// Keys arrive one by one as typed; the interrupt keys still raise their signals, and output is left alone
// because console text carries its own "\r\n". Enter arrives as a carriage return, as the BIOS gives it.
termios raw_mode(const termios& own) {
    termios raw = own;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

} // namespace

bool tty_enter_raw() {
    if (g_tty.raw) return true;
    if (!g_tty.looked) look_for_terminal();
    if (g_tty.fd < 0) return false;
    // The mode is read afresh each time: a child program or the user may have changed it meanwhile.
    if (tcgetattr(g_tty.fd, &g_tty.own) != 0) return false;
    const termios raw = raw_mode(g_tty.own);
    if (tcsetattr(g_tty.fd, TCSANOW, &raw) != 0) return false;
    g_tty.raw = 1;
    if (!g_tty.exitHookSet) {
        g_tty.exitHookSet = true;
        atexit(tty_leave_raw);
    }
    return true;
}

void tty_leave_raw() {
    if (!g_tty.raw) return;
    tcsetattr(g_tty.fd, TCSANOW, &g_tty.own);
    g_tty.raw = 0;
}

bool tty_is_raw() {
    return g_tty.raw != 0;
}

bool tty_byte_waiting(int timeoutMs) {
    pollfd p{g_tty.fd, POLLIN, 0};
    for (;;) {
        const int n = poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && (p.revents & POLLIN);
    }
}

// A Ctrl-C ends the wait for a key as if the terminal had gone. SIGWINCH is held back except inside the
// wait itself, so a resize that comes just before it still interrupts it instead of being missed.
int tty_read_byte() {
    sigset_t resize, outside;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    sigprocmask(SIG_BLOCK, &resize, &outside);
    int result = -1;
    for (;;) {
        if (g_tty.resized && g_tty.resizeHook) {
            g_tty.resized = 0;
            g_tty.resizeHook();
        }
        pollfd p{g_tty.fd, POLLIN, 0};
        const int ready = ppoll(&p, 1, nullptr, &outside);
        if (ready < 0 && errno == EINTR && !dos_break_pending()) continue;
        if (ready < 0) break;
        unsigned char c;
        const ssize_t n = read(g_tty.fd, &c, 1);
        if (n == 1) {
            break_key_typed();
            result = c;
            break;
        }
        if (n < 0 && errno == EINTR && !dos_break_pending()) continue;
        break;
    }
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    return result;
}

// The handler is installed without SA_RESTART, so that a resize interrupts the wait.
void tty_set_resize_hook(void (*hook)()) {
    if (hook && !g_tty.resizeHook) {
        struct sigaction action {};
        action.sa_handler = note_resize;
        sigemptyset(&action.sa_mask);
        sigaction(SIGWINCH, &action, &g_tty.ownResizeAction);
    }
    if (!hook && g_tty.resizeHook) sigaction(SIGWINCH, &g_tty.ownResizeAction, nullptr);
    g_tty.resizeHook = hook;
    g_tty.resized = 0;
}

void tty_reset() {
    tty_leave_raw();
    if (g_tty.fd >= 0) close(g_tty.fd);
    g_tty.fd = -1;
    g_tty.looked = false;
}
