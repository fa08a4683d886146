#include "platform/pc/terminal_view.h"

#include <chafa.h>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/fd_io.h"
#include "platform/pc/terminal_style.h"

namespace {

constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char kLeave[] = "\x1b[?25h\x1b[?1049l";
// A frame is sent as one synchronised update (terminals without it ignore the mode), from the top left; a
// frame for a new size starts on a cleared screen.
constexpr char kFrameStart[] = "\x1b[?2026h\x1b[H";
constexpr char kFrameStartCleared[] = "\x1b[?2026h\x1b[2J\x1b[H";
constexpr char kFrameEnd[] = "\x1b[?2026l";
constexpr int kLeaveSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct TerminalView {
    int fd;              // where the picture goes; -1 when closed
    bool ownFd;          // opened here (/dev/tty), closed again at the end
    ChafaTermInfo* info; // chafa's view of the terminal while open
    TerminalStyle style;
    int frameColumns, frameRows; // the terminal's size when the last frame was drawn; 0 before the first
    struct sigaction saved[3];
};
TerminalView g_view{-1, false, nullptr, {}, 0, 0, {}};

void write_text(const char* text, size_t length) {
    fd_write_all(g_view.fd, text, length);
}
template <size_t N> void write_text(const char (&text)[N]) {
    write_text(text, N - 1);
}

// Interrupted while the picture is up: the normal screen comes back before the program's own handler ends it.
void leave_by_signal(int signal) {
    if (g_view.fd >= 0 && g_view.style.escapes) (void)!write(g_view.fd, kLeave, sizeof kLeave - 1);
    for (int i = 0; i < 3; ++i)
        if (kLeaveSignals[i] == signal) sigaction(signal, &g_view.saved[i], nullptr);
    raise(signal);
}

void catch_signals() {
    struct sigaction action {};
    action.sa_handler = leave_by_signal;
    sigfillset(&action.sa_mask);
    for (int i = 0; i < 3; ++i)
        sigaction(kLeaveSignals[i], &action, &g_view.saved[i]);
}

void release_signals() {
    for (int i = 0; i < 3; ++i)
        sigaction(kLeaveSignals[i], &g_view.saved[i], nullptr);
}

struct CellSize {
    int columns, rows, cellWidth, cellHeight;
};
CellSize terminal_size() {
    winsize ws{};
    if (ioctl(g_view.fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        ws = winsize{24, 80, 0, 0};
    const int cellWidth = ws.ws_xpixel ? ws.ws_xpixel / ws.ws_col : 10;
    const int cellHeight = ws.ws_ypixel ? ws.ws_ypixel / ws.ws_row : 20;
    return CellSize{ws.ws_col, ws.ws_row, cellWidth > 0 ? cellWidth : 10, cellHeight > 0 ? cellHeight : 20};
}

// Block elements in colour; letters and signs only in plain characters, which a terminal of any kind shows.
ChafaSymbolMap* symbol_map() {
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    const unsigned tags = g_view.style.escapes ? CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE
                                               : CHAFA_SYMBOL_TAG_ASCII | CHAFA_SYMBOL_TAG_SPACE;
    chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(tags));
    return symbols;
}

// Every monitor of the time showed its modes at 4:3, whatever their pixel counts; the picture keeps that
// shape and fills as much of the terminal as it can. The last row stays free, so nothing scrolls.
GString* render(const Picture& picture, const CellSize& size) {
    int columns = size.columns, rows = size.rows - 1;
    chafa_calc_canvas_geometry(640, 480, &columns, &rows,
                               static_cast<gfloat>(size.cellWidth) / static_cast<gfloat>(size.cellHeight),
                               TRUE, FALSE);
    ChafaSymbolMap* symbols = symbol_map();
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_canvas_mode(config, g_view.style.canvas);
    chafa_canvas_config_set_pixel_mode(config, g_view.style.pixels);
    chafa_canvas_config_set_dither_mode(config, g_view.style.dither);
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_cell_geometry(config, size.cellWidth, size.cellHeight);
    chafa_canvas_config_set_symbol_map(config, symbols);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, picture.rgb.data(), picture.width, picture.height,
                                 picture.width * 3);
    GString* text = chafa_canvas_print(canvas, g_view.info);
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    chafa_symbol_map_unref(symbols);
    return text;
}

} // namespace

bool terminal_view_open() {
    if (g_view.fd >= 0) return true;
    dos_flush_stdout();
    g_view.ownFd = !isatty(STDOUT_FILENO);
    g_view.fd = g_view.ownFd ? fd_adopt(open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)) : STDOUT_FILENO;
    if (g_view.fd < 0) return false;
    gchar** env = g_get_environ();
    g_view.info = chafa_term_db_detect(chafa_term_db_get_default(), env);
    g_strfreev(env);
    g_view.style = terminal_style(g_view.fd, g_view.info);
    g_view.frameColumns = g_view.frameRows = 0;
    catch_signals();
    if (g_view.style.escapes) write_text(kEnter);
    return true;
}

// A plain frame follows the one before it down the terminal, which has no means to go back up.
void terminal_view_show(const Picture& picture) {
    if (g_view.fd < 0) return;
    const CellSize size = terminal_size();
    GString* text = render(picture, size);
    const bool resized =
        g_view.frameColumns && (size.columns != g_view.frameColumns || size.rows != g_view.frameRows);
    g_view.frameColumns = size.columns;
    g_view.frameRows = size.rows;
    if (g_view.style.escapes) {
        if (resized)
            write_text(kFrameStartCleared);
        else
            write_text(kFrameStart);
    }
    write_text(text->str, text->len);
    if (g_view.style.escapes)
        write_text(kFrameEnd);
    else
        write_text("\n");
    g_string_free(text, TRUE);
    tcdrain(g_view.fd);
}

void terminal_view_close() {
    if (g_view.fd < 0) return;
    if (g_view.style.escapes) write_text(kLeave);
    release_signals();
    chafa_term_info_unref(g_view.info);
    g_view.info = nullptr;
    if (g_view.ownFd) close(g_view.fd);
    g_view.fd = -1;
}
