#include "platform/line_editor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include "platform/ascii.h"
#include "platform/dos_stdout.h"
#include "platform/tty.h"

namespace {

struct LineEditor {
    bool ready;
    CompletionSource commands;
    int nextCommand; // where the search for the next completion goes on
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
    char* line = readline(prompt);
    if (!line) return -1;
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
