#include "interp/shell.h"

#include <cstring>

#include "core/console.h"
#include "platform/dos.h"

namespace {

// On this system the arena's block is address space that a child does not compete for, so nothing needs
// shrinking before the child runs or growing afterwards.

void report_child(int status) {
    if (status < 0)
        con_print("Error in spawn() call: %d.\n", -status);
    else if (status > 0)
        con_print("Subprocess returned error: %d.\n", status);
}

// The command interpreter: COMSPEC as on DOS, else the user's POSIX shell, else the standard one.
const char* command_interpreter(bool& dosStyle) {
    dosStyle = true;
    if (const char* comspec = dos_getenv("COMSPEC")) return comspec;
    dosStyle = false;
    const char* shell = dos_getenv("SHELL");
    return shell && *shell ? shell : "/bin/sh";
}

// Appends text to the command line at end, within limit; false when it does not fit.
bool append(char*& end, const char* limit, const char* text) {
    const size_t n = std::strlen(text);
    if (n >= static_cast<size_t>(limit - end)) return false;
    std::memcpy(end, text, n + 1);
    end += n;
    return true;
}

// A substituted value as one single-quoted word, each quote in it closed, escaped and reopened, so that the
// shell takes it as data whatever it holds: a file name of "x; rm -rf ~" stays a file name.
bool append_quoted(char*& end, const char* limit, const char* value) {
    if (!append(end, limit, "'")) return false;
    for (const char* p = value; *p; ++p) {
        const char piece[2] = {*p, '\0'};
        if (!append(end, limit, *p == '\'' ? "'\\''" : piece)) return false;
    }
    return append(end, limit, "'");
}

// A POSIX shell takes its command as one word: the words the user typed, in their own case, stay shell
// syntax (pipes, wildcards, redirections), and every substituted value goes in quoted.
const char* shell_command_line(int argc, const CommandArg* argv) {
    static char line[4096];
    char* end = line;
    const char* limit = line + sizeof line;
    line[0] = '\0';
    for (int i = 1; i < argc; ++i) {
        if (i > 1 && !append(end, limit, " ")) return nullptr;
        const bool fits = argv[i].substituted ? append_quoted(end, limit, argv[i].text)
                                              : append(end, limit, arg_typed(argv[i]));
        if (!fits) return nullptr;
    }
    return line;
}

} // namespace

// The child gets every word as the user typed it: names on Linux have a case of their own.
int cmd_shell(int argc, CommandArg* argv) {
    const char* child[kMaxArgs + 3];
    if (argv[0].text[0] == 'C') {
        if (argc < 2) {
            con_print("Syntax is CALL <program> [arguments].\r\n");
            return kOk;
        }
        int n = 0;
        for (int i = 1; i < argc; ++i)
            child[n++] = arg_typed(argv[i]);
        child[n] = nullptr;
        report_child(dos_spawn(child[0], child));
        return kOk;
    }
    bool dosStyle = true; // a command interpreter is always found: the standard shell stands in for COMSPEC
    const char* interpreter = command_interpreter(dosStyle);
    int n = 0;
    child[n++] = interpreter;
    if (argc == 1) {
        dos_setenv("PROMPT", "Type 'EXIT' to return to GRADIX.$_$p$g");
        // The same reminder for a POSIX shell, whose prompt comes from PS1.
        if (!dosStyle) dos_setenv("PS1", "Type 'exit' to return to GRADIX.\n\\w$ ");
    } else {
        child[n++] = dosStyle ? "/C" : "-c";
        if (dosStyle) {
            for (int i = 1; i < argc; ++i)
                child[n++] = arg_typed(argv[i]);
        } else {
            const char* line = shell_command_line(argc, argv);
            if (!line) {
                con_print("The command line is too long for the shell.\r\n");
                return kErrParam;
            }
            child[n++] = line;
        }
    }
    child[n] = nullptr;
    report_child(dos_spawn(interpreter, child));
    return kOk;
}
