#include "interp/program.h"

#include <cstring>

#include "core/console.h"
#include "core/settings.h"
#include "display/adapter.h"
#include "formats/gif.h"
#include "interp/dispatch.h"
#include "interp/help.h"
#include "interp/script.h"
#include "interp/settings_commands.h"
#include "interp/state_records.h"
#include "platform/dos.h"
#include "store/file_slot.h"
#include "store/histogram_state.h"
#include "store/image.h"
#include "store/point_state.h"

ProgramState g_program;

void program_reset() {
    g_program = ProgramState{0};
}

namespace {

constexpr int kLineCapacity = kLineLimit + 1; // and the closing carriage return

constexpr const char* kUsage =
    "Usage: gradix [-S] [-L] [-R] [script [arguments...]]\n"
    "  -S  no banner        -L  keep the temporary plane files        -R  no console output\n"
    "Option letters may be grouped (-SL) and stand anywhere. With a script, gradix runs it and ends;\n"
    "without one it reads commands at the prompt GX>. Type HELP there for more.\n";

// TMP seeds TEMPDIR, else TMPDIR as Linux programs have it. The value is kept exactly: the temporary files
// are made in the directory named and no other, whatever the case of its name. A value too long for the
// setting is not used rather than cut into another directory.
void choose_temp_dir() {
    if (g_settings.tempDir[0]) return;
    const char* tmp = dos_getenv("TMP");
    if (!tmp) tmp = dos_getenv("TMPDIR");
    if (!tmp || std::strlen(tmp) >= sizeof g_settings.tempDir) return;
    std::strcpy(g_settings.tempDir, tmp);
}

void choose_display(int16_t adapterClass) {
    if (g_settings.display[0]) return;
    const char* name = nullptr;
    switch (adapterClass) {
    case 3:
        name = g_adapter.memoryKB >= 512 ? "SVGA2" : "SVGA1";
        break;
    case 2:
        name = "VGA1";
        break;
    case 1:
        name = "EGA";
        break;
    case 0:
        name = "CGA";
        break;
    default:
        return;
    }
    std::strcpy(g_settings.display, name);
}

void start_up() {
    const int16_t adapterClass = detect_adapter();
    read_init_file();
    choose_temp_dir();
    choose_display(adapterClass);
}

// Option groups may stand anywhere; every other argument goes to the script's list. Returns -1 to go on,
// or an exit status for --help and --version.
int read_arguments(int argc, char** argv, const char** scriptArgs, int& count) {
    count = 0;
    bool dropped = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' && arg[1] == '-') {
            if (std::strcmp(arg, "--version") == 0) {
                con_print("gradix %s\n", GX_VERSION);
                return 0;
            }
            const bool help = std::strcmp(arg, "--help") == 0;
            if (!help) con_print("gradix: unknown option %s\n", arg);
            con_print("%s", kUsage);
            return help ? 0 : 2;
        }
        if (arg[0] == '-') {
            for (const char* p = arg + 1; *p; ++p) {
                switch (*p) {
                case 'S':
                case 's':
                    g_settings.silent = 1;
                    break;
                case 'L':
                case 'l':
                    g_settings.leaveTemps = 1;
                    break;
                case 'R':
                case 'r':
                    g_console.outputEnabled = false;
                    break;
                default:
                    break; // digits and other letters have no effect
                }
            }
            continue;
        }
        if (count == kMaxArgs || std::strlen(arg) >= sizeof g_scriptArgs.text[0]) {
            dropped = true;
            continue;
        }
        scriptArgs[count++] = arg;
    }
    // The script and nine arguments fit; the user hears of any that did not.
    if (dropped) warn(kWarnArgsIgnored);
    return -1;
}

void print_banner() {
    con_print("%s\r\n", "GRADIX-286 Version 1.91, December 3, 1991");
    con_print("%s\r\n", "gradix for Linux: free software under the GNU GPL, version 3 or later.");
    con_print("%s\r\n", "Type HELP for more information.");
}

const char* command_name(int index) {
    return index < kCommandCount ? kCommandTable[index].name : nullptr;
}

void command_loop() {
    dos_set_command_completion(command_name);
    char line[kLineCapacity + 2];
    while (!g_program.exitRequested) {
        con_print("\r\nGX>");
        bool truncated = false;
        const int n = dos_read_line(line, kLineCapacity, &truncated);
        con_print("\r\n");
        if (n < 0) break; // end of input ends the program as EXIT does
        if (truncated) warn_long_line();
        line[n] = '\n';
        line[n + 1] = '\0';
        dispatch_line(line);
    }
}

} // namespace

void program_end() {
    images_delete_files();
    dos_flush_stdout();
}

int program_main(int argc, char** argv) {
    state_reset_all();
    start_up();
    const char* scriptArgs[kMaxArgs];
    int count = 0;
    const int status = read_arguments(argc, argv, scriptArgs, count);
    if (status >= 0) {
        dos_flush_stdout();
        return status;
    }
    platform_init(program_end);
    images_claim_files();
    // A command-line script that returned error makes the exit status 1, so that a shell loop or a batch
    // tool can tell the runs that failed.
    int exitStatus = 0;
    if (count > 0) {
        script_args_set(count, scriptArgs);
        if (run_script() != kOk) {
            con_print("Program \"%s\" returned error.\r\n", g_scriptArgs.text[0]);
            exitStatus = 1;
        }
        g_program.exitRequested = 1;
    } else {
        if (!g_settings.silent) print_banner();
        command_loop();
    }
    program_end();
    return exitStatus;
}
