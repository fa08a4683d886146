#include "platform/pc/terminal_view.h"

#include <chafa.h>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/fd_io.h"

namespace {

constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char kLeave[] = "\x1b[?25h\x1b[?1049l";
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct TerminalView {
    int fd;     // where the picture goes; -1 when closed
    bool ownFd; // opened here (/dev/tty), closed again at the end
    struct sigaction saved[3];
};
TerminalView g_view{-1, false, {}};

// Interrupted while the picture is up: the normal screen comes back before the program's own handler ends it.
void leave_by_signal(int signal) {
    if (g_view.fd >= 0) (void)!write(g_view.fd, kLeave, sizeof kLeave - 1);
    for (int i = 0; i < 3; ++i)
        if (kSignals[i] == signal) sigaction(signal, &g_view.saved[i], nullptr);
    raise(signal);
}

void catch_signals() {
    struct sigaction action {};
    action.sa_handler = leave_by_signal;
    sigfillset(&action.sa_mask);
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &action, &g_view.saved[i]);
}

void release_signals() {
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &g_view.saved[i], nullptr);
}

// The best that chafa's terminal database knows of the terminal in this environment.
ChafaPixelMode pixel_mode(ChafaTermInfo* info) {
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        return CHAFA_PIXEL_MODE_KITTY;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) return CHAFA_PIXEL_MODE_ITERM2;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return CHAFA_PIXEL_MODE_SIXELS;
    return CHAFA_PIXEL_MODE_SYMBOLS;
}

ChafaCanvasMode canvas_mode(ChafaTermInfo* info) {
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
        return CHAFA_CANVAS_MODE_INDEXED_240;
    return CHAFA_CANVAS_MODE_INDEXED_16;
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

} // namespace

bool terminal_view_open() {
    if (g_view.fd >= 0) return true;
    dos_flush_stdout();
    g_view.ownFd = !isatty(STDOUT_FILENO);
    g_view.fd = g_view.ownFd ? fd_adopt(open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)) : STDOUT_FILENO;
    if (g_view.fd < 0) return false;
    catch_signals();
    fd_write_all(g_view.fd, kEnter, sizeof kEnter - 1);
    return true;
}

// Every monitor of the time showed its modes at 4:3, whatever their pixel counts; the picture keeps that
// shape and fills as much of the terminal as it can.
void terminal_view_show(const Picture& picture) {
    if (g_view.fd < 0) return;
    gchar** env = g_get_environ();
    ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), env);
    g_strfreev(env);
    const CellSize size = terminal_size();
    const ChafaPixelMode pixels = pixel_mode(info);
    int columns = size.columns, rows = size.rows - 1; // the last row stays free, so nothing scrolls
    chafa_calc_canvas_geometry(640, 480, &columns, &rows,
                               static_cast<gfloat>(size.cellWidth) / static_cast<gfloat>(size.cellHeight),
                               TRUE, FALSE);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(
        symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_canvas_mode(config, canvas_mode(info));
    chafa_canvas_config_set_pixel_mode(config, pixels);
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_cell_geometry(config, size.cellWidth, size.cellHeight);
    chafa_canvas_config_set_symbol_map(config, symbols);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, picture.rgb.data(), picture.width, picture.height,
                                 picture.width * 3);
    GString* text = chafa_canvas_print(canvas, info);
    fd_write_all(g_view.fd, "\x1b[H", 3);
    fd_write_all(g_view.fd, text->str, text->len);
    g_string_free(text, TRUE);
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    chafa_symbol_map_unref(symbols);
    chafa_term_info_unref(info);
}

void terminal_view_close() {
    if (g_view.fd < 0) return;
    fd_write_all(g_view.fd, kLeave, sizeof kLeave - 1);
    release_signals();
    if (g_view.ownFd) close(g_view.fd);
    g_view.fd = -1;
}
