#include "interp/dispatch.h"

#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "interp/script.h"
#include "platform/dos.h"
#include "store/file_slot.h"
#include "store/image.h"

namespace {

constexpr const char* kResultTexts[] = {
    nullptr,
    "Assertion failure; contact author",
    "Insufficient memory",
    "Miscellaneous file I/O",
    "Unexpected end of file",
    "LZW compression/decompression",
    "Unrecognized file format or bad file",
    "Image buffer empty",
    "Point transform pending; issue TRANSFORM command",
    "Illegal parameter values",
    "File not found",
};

constexpr size_t kPoolBytes = 256;
// Room for the line as typed, which some commands hand on in its own case; every line the system reads is
// far shorter (124 characters at the prompt and in scripts). A longer one gives its words upper-cased.
constexpr size_t kTypedLineBytes = 512;

// The substituted texts of one line.
struct SubstitutionPool {
    char bytes[kPoolBytes];
    size_t used;
};

bool is_separator(char c) {
    return static_cast<signed char>(c) <= 32;
}

// Copies a substituted value into the pool. The copies of one line must all fit: an earlier copy is never
// overwritten, since a token would then silently change under the command.
const char* pool_copy(SubstitutionPool& pool, const char* value) {
    const size_t n = std::strlen(value);
    if (n + 1 > kPoolBytes - pool.used) return nullptr;
    char* copy = pool.bytes + pool.used;
    std::memcpy(copy, value, n + 1);
    pool.used += n + 1;
    return copy;
}

// The value that a "%" token stands for; nullptr when the token ends the line.
const char* substitution(const char* token) {
    if (token[1] == '\0') return nullptr;
    if (token[1] >= '0' && token[1] <= '9') {
        long n = 0;
        for (const char* d = token + 1; *d >= '0' && *d <= '9'; ++d)
            if (n < 100000) n = n * 10 + (*d - '0');
        return n < g_scriptArgs.count ? g_scriptArgs.text[n] : " ";
    }
    const char* value = dos_getenv(token + 1);
    return value ? value : " ";
}

} // namespace

namespace {

enum SplitResult { kSplitOk, kSplitPoolFull };

// The line before upper-casing: tokens end at the same places in both, so a token's typed form lies at its
// own offset in the copy.
struct TypedLine {
    char text[kTypedLineBytes];
    bool kept;
};

SplitResult split_line(char* line, TypedLine& typed, CommandArg* argv, int& argc, int& dropped,
                       SubstitutionPool& pool) {
    argc = 0;
    dropped = 0;
    char* p = line;
    while (*p) {
        while (*p && is_separator(*p))
            ++p;
        if (!*p) break;
        char* token = p;
        while (*p && !is_separator(*p))
            ++p;
        char* typedToken = typed.kept ? typed.text + (token - line) : token;
        if (*p) {
            if (typed.kept) typed.text[p - line] = '\0';
            *p++ = '\0';
        }
        if (token[0] == ';') break;
        const char* text = token;
        const bool substituted = token[0] == '%';
        if (substituted) {
            const char* value = substitution(token);
            if (!value) break;
            text = pool_copy(pool, value);
            if (!text) return kSplitPoolFull;
        }
        if (argc == kMaxArgs) {
            ++dropped;
            continue;
        }
        argv[argc].text = const_cast<char*>(text);
        argv[argc].value = leading_number(text);
        argv[argc].typed = substituted ? text : typedToken;
        argv[argc].substituted = substituted;
        ++argc;
    }
    return kSplitOk;
}

} // namespace

void warn_long_line() {
    con_print("Line too long: only its first %d characters are used.\r\n", kLineLimit);
}

const char* result_text(int code) {
    return code >= 1 && code <= 10 ? kResultTexts[code] : nullptr;
}

const CommandEntry* find_command(const char* word) {
    for (const CommandEntry& row : kCommandTable)
        if (name_begins_with(row.name, word)) return &row;
    return nullptr;
}

namespace {

// Splits the line and calls its command. Returns the handler's result, 0 for a line without a command.
int call_command(char* line, TypedLine& typed) {
    SubstitutionPool pool{};
    CommandArg argv[kMaxArgs];
    int argc = 0;
    int dropped = 0;
    if (split_line(line, typed, argv, argc, dropped, pool) == kSplitPoolFull) {
        con_print("Substituted values do not fit in one command line.\r\n");
        return kErrParam;
    }
    if (argc == 0) return kOk;
    const CommandEntry* command = find_command(argv[0].text);
    if (!command) {
        con_print("Unrecognized command.\r\n");
        return kOk;
    }
    // Only ten tokens fit the argument vector; the rest are dropped, and the user is told.
    if (dropped > 0) warn(kWarnArgsIgnored);
    return command->handler(argc, argv);
}

} // namespace

int dispatch_line(char* line) {
    TypedLine typed;
    const size_t length = std::strlen(line);
    typed.kept = length < sizeof typed.text;
    if (typed.kept) std::memcpy(typed.text, line, length + 1);
    for (char* p = line; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    const bool enclosing = images_command_begin();
    int rc = call_command(line, typed);
    // Data that the disk did not take fails the command whatever it made of that: its image or file is not
    // whole.
    if (fs_take_write_loss() && rc == kOk) rc = kErrFileIo;
    // A Ctrl-C during the line fails it whatever the command returned, since its work may be cut short, and
    // a script stops there, also at a line that called no command.
    if (dos_break_take()) rc = kErrInterrupted;
    // Files a failed command left open are closed before the arena is emptied, and what it was writing is
    // thrown away: the files it was replacing stay as they were.
    const bool closed = rc != kOk && fs_discard_all();
    // What those files lose as they close belongs to this failure: it must not fail the next command.
    if (closed) (void)fs_take_write_loss();
    images_command_end(enclosing, rc != kOk);
    mem_reset();
    if (rc == kOk) return kOk;
    if (rc == kErrInterrupted)
        con_print("\rInterrupted.\r\n"); // over the line counter the command may have left
    else if (const char* text = result_text(rc))
        con_print("Error: %s.\r\n", text);
    else
        con_print("** E %d **\r\n", rc);
    if (closed) warn(kWarnFilesClosed);
    return rc;
}
