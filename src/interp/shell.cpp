#include "interp/shell.h"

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

} // namespace

int cmd_shell(int argc, CommandArg* argv) {
    const char* child[kMaxArgs + 3];
    if (argv[0].text[0] == 'C') {
        if (argc < 2) {
            con_print("Syntax is CALL <program> [arguments].\r\n");
            return kOk;
        }
        int n = 0;
        for (int i = 1; i < argc; ++i)
            child[n++] = argv[i].text;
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
                child[n++] = argv[i].text;
        } else {
            // A POSIX shell takes its command as one word. The line arrives upper-cased, and DOS names knew
            // no case, so the words go to the case-sensitive shell in lower case: DOS LS -L runs "ls -l".
            static char joined[kMaxArgs * 128];
            char* end = joined;
            for (int i = 1; i < argc; ++i) {
                if (i > 1) *end++ = ' ';
                for (const char* p = argv[i].text; *p && end < joined + sizeof joined - 2; ++p)
                    *end++ = static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
            }
            *end = '\0';
            child[n++] = joined;
        }
    }
    child[n] = nullptr;
    report_child(dos_spawn(interpreter, child));
    return kOk;
}
