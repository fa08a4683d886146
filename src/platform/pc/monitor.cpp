// When the monitor is looked at: a mode change opens or closes the view of the graphics screen, and every
// wait for a key writes GX_SCREENSHOT and shows the picture.
#include "platform/pc/monitor.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/pc/machine.h"
#include "platform/pc/screenshot.h"
#include "platform/pc/terminal_view.h"
#include "platform/tty.h"

namespace {

enum class Presentation : uint8_t { kNone, kTerminal };

struct MonitorState {
    bool chosen;
    Presentation where;
    int shots; // pictures written so far in this run
};
MonitorState g_monitor;

// GX_VIDEO: terminal, window or none; unset means the terminal when standard output is one. No window is
// built into this program, so "window" shows in the terminal.
Presentation presentation() {
    if (g_monitor.chosen) return g_monitor.where;
    g_monitor.chosen = true;
    const char* video = dos_getenv("GX_VIDEO");
    if (!video || !*video)
        g_monitor.where = isatty(STDOUT_FILENO) ? Presentation::kTerminal : Presentation::kNone;
    else if (std::strcmp(video, "terminal") == 0 || std::strcmp(video, "window") == 0)
        g_monitor.where = Presentation::kTerminal;
    else
        g_monitor.where = Presentation::kNone;
    return g_monitor.where;
}

// The first "%d" becomes the picture's number; any other "%" is kept as it stands.
std::string screenshot_path(const char* pattern, int number) {
    std::string path = pattern;
    const size_t at = path.find("%d");
    if (at != std::string::npos) path.replace(at, 2, std::to_string(number));
    return path;
}

// The terminal changed its size while the picture is up: it is drawn again for the new size at once.
void redraw() {
    Picture picture;
    if (monitor_picture(picture)) terminal_view_show(picture);
}

} // namespace

void monitor_mode_changed() {
    if (presentation() != Presentation::kTerminal) return;
    if (g_pc.mode.format == kScanText) {
        tty_set_resize_hook(nullptr);
        terminal_view_close();
        return;
    }
    if (terminal_view_open()) tty_set_resize_hook(redraw);
}

void monitor_key_wait() {
    const char* shot = dos_getenv("GX_SCREENSHOT");
    const bool terminal = presentation() == Presentation::kTerminal;
    if (!terminal && !(shot && *shot)) return;
    Picture picture;
    if (!monitor_picture(picture)) return;
    // A screenshot that cannot be written is reported on standard error; the picture is still shown.
    if (shot && *shot) (void)screenshot_write(screenshot_path(shot, ++g_monitor.shots).c_str(), picture);
    if (terminal) terminal_view_show(picture);
}

void monitor_reset() {
    tty_set_resize_hook(nullptr);
    terminal_view_close();
    g_monitor = MonitorState{};
}
