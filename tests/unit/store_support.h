// Shared by the image store and simple format tests: start-up state, a fresh working directory, captured
// console text, files on disk and a child process whose files may grow only so far.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/arena.h"
#include "core/settings.h"
#include "interp/dispatch.h"
#include "interp/program.h"
#include "interp/state_records.h"
#include "platform/dos.h"
#include "store/file_slot.h"
#include "store/histogram_state.h"
#include "store/image.h"
#include "store/point_state.h"

namespace store_test {

using Bytes = std::vector<uint8_t>;

inline void reset_state() {
    state_reset_all();
}

inline Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bytes that differ from line to line and plane to plane, so a misplaced line shows.
inline Bytes pattern_bytes(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + seed + i / 251);
    return b;
}

// Runs the body with standard output sent to a file and returns what it printed.
template <class F> std::string capture_output(F body) {
    dos_flush_stdout();
    std::fflush(stdout);
    char name[] = "/tmp/gx_outXXXXXX";
    const int fd = mkstemp(name);
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    body();
    dos_flush_stdout();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(fd);
    Bytes text = read_file(name);
    unlink(name);
    return std::string(text.begin(), text.end());
}

// Runs one command line through the dispatcher, as a script line would be.
inline int run_line(const std::string& line) {
    std::string text = line + "\n";
    return dispatch_line(text.data());
}

// Runs the body in a child process whose files may grow to at most limit bytes, writes beyond it failing
// as on a full disk. Returns the body's result (the child's exit status), or -1 when the child died.
template <class F> int in_child_with_file_limit(long limit, F body) {
    dos_flush_stdout();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        setrlimit(RLIMIT_FSIZE, &lim);
        const int rc = body();
        dos_flush_stdout();
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every test starts in an empty directory of its own, with the system as at start-up.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_state();
        char name[] = "/tmp/gx_storeXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        fs_close_all();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

} // namespace store_test
