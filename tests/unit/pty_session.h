// The real program on a pseudo-terminal, for the tests that must see it as a user's terminal does: all that
// it shows is kept in screen, keys are typed at it, and it is killed when a test ends before it does.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

class PtySession {
  public:
    PtySession() = default;
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;
    ~PtySession() { stop(); }

    // Forks a process whose controlling terminal, standard input and output are a new pseudo-terminal of the
    // given size (nullptr: the system's default) and runs exec() in it, which is not to return. Whatever ran
    // before is stopped and what it showed forgotten. False when no terminal could be had.
    template <class Exec> bool start(const winsize* size, Exec exec) {
        stop();
        screen.clear();
        winsize cells = size ? *size : winsize{};
        pid_ = forkpty(&master_, nullptr, nullptr, size ? &cells : nullptr);
        if (pid_ < 0) return false;
        if (pid_ > 0) return true;
        exec();
        _exit(127);
    }

    // What arrives within timeoutMs goes to screen. False once the terminal is gone (the program ended).
    bool read_some(int timeoutMs) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return true;
        char buf[65536];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        screen.append(buf, static_cast<size_t>(n));
        return true;
    }

    bool type(const std::string& keys) {
        return write(master_, keys.data(), keys.size()) == ssize_t(keys.size());
    }

    // The exit status once the program has ended (128 plus the signal that ended it), with all that it showed
    // read; -1 when it did not end within patience.
    int wait_for_end(std::chrono::seconds patience) {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                while (poll_has_more() && read_some(0)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            read_some(20);
        }
        return -1;
    }

    void signal(int number) const { kill(pid_, number); }
    int master() const { return master_; }
    pid_t pid() const { return pid_; }

    // Kills the program if it still runs, and closes the terminal.
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        pid_ = -1;
        master_ = -1;
    }

    std::string screen;

  private:
    bool poll_has_more() const {
        pollfd p{master_, POLLIN, 0};
        return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
    }

    pid_t pid_ = -1;
    int master_ = -1;
};
