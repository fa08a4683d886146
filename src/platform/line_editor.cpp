#include "platform/line_editor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include "platform/ascii.h"
#include "platform/dos_stdout.h"
#include "platform/interrupt.h"
#include "platform/tty.h"

namespace {

struct LineEditor {
    bool ready;
    CompletionSource commands;
    int nextCommand; // where the search for the next completion goes on
    bool dropped;    // Ctrl-C ended the line being edited
};
LineEditor g_editor;

// Separators as the command tokenizer sees them: control characters, the blank, and bytes of 128 and above.
bool is_separator(char c) {
    return static_cast<signed char>(c) <= 32;
}

bool begins_ignoring_case(const char* name, const char* prefix) {
    for (; *prefix; ++prefix, ++name)
        if (ascii_lower(*name) != ascii_lower(*prefix)) return false;
    return true;
}

char* next_command(const char* text, int state) {
    if (state == 0) g_editor.nextCommand = 0;
    if (!g_editor.commands) return nullptr;
    while (const char* name = g_editor.commands(g_editor.nextCommand++))
        if (begins_ignoring_case(name, text)) return strdup(name);
    return nullptr;
}

// The first word of a line names a command; any later word gets readline's own file name completion.
char** complete(const char* text, int start, int) {
    for (int i = 0; i < start; ++i)
        if (!is_separator(rl_line_buffer[i])) return nullptr;
    rl_attempted_completion_over = 1;
    return rl_completion_matches(text, next_command);
}

// Enter ends the line without moving to the next one, as DOS echoes only a carriage return: the caller prints
// the line end itself, so a command's output follows its line directly.
int accept_in_place(int, int) {
    rl_point = rl_end;
    rl_redisplay();
    rl_done = 1;
    return 0;
}

// What a Ctrl-C at the prompt reads as. With the terminal's signals on, the terminal itself never sends it.
constexpr int kBreakKey = 3;

// Keys one at a time, as readline's own reader takes them, except that a Ctrl-C is seen: readline's handling
// of the signal runs first (it echoes ^C and gives the terminal its mode back and forth, and our handler
// runs inside it), then the Ctrl-C is taken and read as kBreakKey. One that came while the last key was
// being handled, or before the prompt, is read the same way before any wait.
int read_key(FILE* stream) {
    rl_check_signals();
    if (dos_break_take()) return kBreakKey;
    for (;;) {
        unsigned char c;
        const ssize_t n = read(fileno(stream), &c, 1);
        if (n == 1) {
            break_key_typed();
            return c;
        }
        if (n == 0 || errno != EINTR) return EOF;
        rl_check_signals();
        if (dos_break_take()) return kBreakKey;
    }
}

// The line typed so far is dropped, and the caller shows a fresh prompt.
int drop_line(int, int) {
    g_editor.dropped = true;
    rl_done = 1;
    return 0;
}

void set_up() {
    g_editor.ready = true;
    rl_readline_name = "gradix";
    rl_change_environment = 0; // children should not inherit LINES and COLUMNS from us
    rl_attempted_completion_function = complete;
    rl_completer_word_break_characters = " \t\n";
    rl_completer_quote_characters = "";
    rl_filename_quote_characters = ""; // a token cannot hold blanks anyway, so names are never quoted
    rl_initialize();
    rl_variable_bind("completion-ignore-case", "on"); // names are found regardless of case
    rl_bind_key('\r', accept_in_place);
    rl_bind_key('\n', accept_in_place);
    rl_getc_function = read_key;
    rl_bind_key(kBreakKey, drop_line);
}

bool has_text(const char* line) {
    for (; *line; ++line)
        if (!is_separator(*line)) return true;
    return false;
}

} // namespace

bool line_editor_usable() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

int line_editor_read(char* buf, int capacity, bool* truncated) {
    tty_leave_raw();
    char prompt[256];
    stdout_take_open_line(prompt, sizeof prompt);
    if (!g_editor.ready) set_up();
    g_editor.dropped = false;
    char* line = readline(prompt);
    if (!line) return -1;
    if (g_editor.dropped) {
        free(line);
        buf[0] = '\0';
        return 0;
    }
    if (has_text(line)) add_history(line);
    const size_t length = strlen(line);
    const size_t kept =
        length < static_cast<size_t>(capacity - 1) ? length : static_cast<size_t>(capacity - 1);
    *truncated = kept < length;
    memcpy(buf, line, kept);
    buf[kept] = '\0';
    free(line);
    return static_cast<int>(kept);
}

void line_editor_set_commands(CompletionSource source) {
    g_editor.commands = source;
}
