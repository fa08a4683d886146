// Fuzz target of the command language: the input is a few lines, run one after another through the dispatcher
// as a script runs them, on a small colour picture loaded first. The fuzzer runs as whoever started it, so a
// line must not reach outside the private directory, start a program or wait: see make_safe.
//
// A line may still ask for a picture that takes minutes (RESCALE multiplies the size). Such a line is stopped
// as the user would stop it, by Ctrl-C: a timer sends SIGINT once it has run for a while, so interrupted
// commands are fuzzed too. One that does not stop runs into libFuzzer's timeout, which is a finding. Once the
// picture is large the input ends, so that no line builds on it. Files may not grow beyond a limit either,
// which gives the full disk's paths.
#include <sys/resource.h>

#include "fuzz_load.h"
#include "fuzz_timer.h"
#include "interp/shell.h"

namespace {

constexpr int kMaxLines = 8;
constexpr size_t kMaxLine = 124; // what the prompt accepts
constexpr int kMaxDigits = 3;    // sizes up to 999, so most commands end soon
constexpr int kWidth = 16;
constexpr int kHeight = 12;
constexpr long kLineMilliseconds = 500;
constexpr uint32_t kMaxPixels = 512 * 512;
constexpr rlim_t kFileBytes = rlim_t{64} << 20;

bool is_separator(char c) {
    return static_cast<signed char>(c) <= 32;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Path separators would let a name or a directory setting point anywhere; long runs of digits, or an
// exponent, would ask for pictures that take minutes. Neither finds anything that short names and small
// numbers do not.
void make_safe(std::string& line) {
    std::string out;
    int digits = 0;
    for (char c : line) {
        if (c == '/' || c == '\\' || c == ':') c = '_';
        if ((c == 'E' || c == 'e') && !out.empty() && (is_digit(out.back()) || out.back() == '.')) c = 'X';
        digits = is_digit(c) ? digits + 1 : 0;
        if (digits <= kMaxDigits) out += c;
    }
    line = out;
}

// The command that the dispatcher would call for the line, found as it finds it.
CommandHandler handler_of(const std::string& line) {
    size_t start = 0;
    while (start < line.size() && is_separator(line[start]))
        ++start;
    size_t end = start;
    while (end < line.size() && !is_separator(line[end]))
        ++end;
    std::string word = line.substr(start, end - start);
    if (word.empty() || word[0] == ';' || word[0] == '%') return nullptr;
    for (char& c : word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const CommandEntry* command = find_command(word.c_str());
    return command ? command->handler : nullptr;
}

// CALL, DOS and SHELL start programs; PAUSE waits; RUN would run files that earlier lines wrote.
bool is_refused(CommandHandler handler) {
    return handler == cmd_shell || handler == cmd_pause || handler == cmd_run;
}

// The picture: a colour gradient, a different one in each plane.
void write_picture() {
    const char* names[] = {"in.r8", "in.g8", "in.b8"};
    for (int p = 0; p < 3; ++p) {
        uint8_t plane[kWidth * kHeight];
        for (int i = 0; i < kWidth * kHeight; ++i)
            plane[i] = static_cast<uint8_t>(i * (p + 1) * 7);
        fuzz_write(names[p], plane, sizeof plane);
    }
}

// What the lines of the last input wrote goes, so that each input starts from the same files.
void empty_directory() {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

bool picture_is_large() {
    return uint32_t{img_new().width} * img_new().height > kMaxPixels;
}

void start_environment() {
    static const bool ready = [] {
        fuzz_interrupt_timer(); // Ctrl-C as the program takes it; file-size limits are a full disk
        const rlimit files{kFileBytes, kFileBytes};
        setrlimit(RLIMIT_FSIZE, &files);
        // Substitutions see no variable but a harmless PATH, so no value can name a place outside.
        clearenv();
        setenv("PATH", "/usr/bin:/bin", 1);
        setenv("GX_VIDEO", "none", 1);
        // One level down, so that a directory setting of ".." stays inside the private directory.
        std::filesystem::create_directory("work");
        std::filesystem::current_path("work");
        return true;
    }();
    (void)ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start();
    start_environment();
    empty_directory();
    fuzz_reset();
    write_picture();
    char load[32];
    std::snprintf(load, sizeof load, "RLOAD IN %d %d", kWidth, kHeight);
    fuzz_command(load);
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    for (int n = 0; n < kMaxLines && pos < text.size() && !g_program.exitRequested && !picture_is_large();
         ++n) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, std::min(end - pos, kMaxLine));
        pos = end + 1;
        make_safe(line);
        if (line.find('\0') != std::string::npos) line.resize(line.find('\0'));
        if (is_refused(handler_of(line))) continue;
        fuzz_command_stopped_after(line.c_str(), kLineMilliseconds);
    }
    dos_flush_stdout();
    return 0;
}
