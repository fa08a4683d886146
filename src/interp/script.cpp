#include "interp/script.h"

#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "interp/dispatch.h"
#include "interp/program.h"
#include "platform/dos.h"
#include "store/file_slot.h"
#include "store/histogram_state.h"
#include "store/image.h"
#include "store/point_state.h"

ScriptArgs g_scriptArgs;

void script_args_reset() {
    g_scriptArgs = ScriptArgs{};
}

void script_args_set(int count, const char* const* texts) {
    if (count > kMaxArgs) count = kMaxArgs;
    for (int i = 0; i < count; ++i) {
        std::strncpy(g_scriptArgs.text[i], texts[i], sizeof g_scriptArgs.text[i] - 1);
        g_scriptArgs.text[i][sizeof g_scriptArgs.text[i] - 1] = '\0';
    }
    g_scriptArgs.count = count;
}

namespace {

constexpr uint32_t kScriptBuffer = 8192;
constexpr int kScriptRecord = 80;

// The next line of the script, without its line feed, into line (kLineLimit + 1 bytes). A longer line is
// one line all the same: its first kLineLimit characters are kept and the rest is read past, never run, so
// the tail of a long comment cannot become a command (a carriage return before the line feed does not
// count). False at the end of the file: a last line without a line feed is not run.
bool read_script_line(int slot, char* line, bool& tooLong) {
    int n = 0;
    bool carriageReturn = false; // one just past the limit, which is harmless only right before the end
    tooLong = false;
    for (int c; (c = fs_getc(slot)) >= 0;) {
        if (c == '\n') {
            line[n] = '\0';
            return true;
        }
        if (carriageReturn) tooLong = true;
        carriageReturn = false;
        if (n < kLineLimit)
            line[n++] = static_cast<char>(c);
        else if (c == '\r' && !tooLong)
            carriageReturn = true;
        else
            tooLong = true;
    }
    return false;
}

} // namespace

int run_script() {
    const size_t outer = mem_mark();
    void* buffer = mem_alloc(kScriptBuffer + kScriptRecord);
    if (!buffer) return kErrMemory;
    const int slot = fs_open(g_scriptArgs.text[0], buffer, kScriptBuffer, kScriptRecord, kReadMode);
    if (slot < 0) return kErrFileIo;
    // Every command empties the arena; raising the top back to this mark before each line keeps the
    // script's file buffer out of the way of the next command.
    const size_t inner = mem_mark();
    int rc = kOk;
    char line[kLineLimit + 1];
    // EXIT asks the command loop to end after its current line, so the script goes on to its end and the
    // program ends after the RUN line (or the command-line script) that ran it.
    for (bool tooLong = false;;) {
        mem_release(inner);
        if (!read_script_line(slot, line, tooLong)) break;
        if (tooLong) warn_long_line();
        rc = dispatch_line(line);
        if (rc != kOk) break;
    }
    mem_release(outer);
    fs_close(slot);
    return rc;
}

// The enclosing script's arguments come back when a RUN inside it ends, so its own %0 to %9 keep their
// meaning.
int cmd_run(int argc, CommandArg* argv) {
    if (argc < 2) return kErrParam;
    const ScriptArgs enclosing = g_scriptArgs;
    const char* texts[kMaxArgs];
    for (int i = 1; i < argc; ++i)
        texts[i - 1] = argv[i].text;
    script_args_set(argc - 1, texts);
    const int rc = run_script();
    g_scriptArgs = enclosing;
    return rc;
}

int cmd_pause(int argc, CommandArg* argv) {
    if (argc < 2) {
        bios_read_key();
        return kOk;
    }
    const float ticks = argv[1].value * 18.2f;
    if (!(ticks >= 1.0f)) return kOk;
    const uint32_t wait = ticks > 4.0e9f ? 4000000000u : static_cast<uint32_t>(ticks);
    // Elapsed ticks are counted as a difference, so a counter that starts again from zero cannot stop the
    // wait.
    const uint32_t start = bios_ticks();
    while (bios_ticks() - start < wait) {
        if (bios_key_waiting()) {
            bios_read_key();
            break;
        }
        dos_idle();
    }
    return kOk;
}

int cmd_exit(int argc, CommandArg*) {
    if (argc == 1 && g_point.transformPending) {
        con_print("Point transformation is pending.  Either save with TRANSFORM\r\n");
        con_print("command or cancel with UNDO command before exiting.\r\n");
        return kOk;
    }
    g_program.exitRequested = 1;
    return kOk;
}

int cmd_undo(int argc, CommandArg*) {
    if (argc > 1) warn(kWarnArgsIgnored);
    if (g_point.transformPending) {
        point_reset();
        return kOk;
    }
    if (img_old().planes == 0) return kErrEmpty;
    swap_old_new();
    g_histogram.histogramValid = 0;
    return kOk;
}
