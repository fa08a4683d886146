#include "platform/pc/terminal_style.h"

#include <cstring>

#include "platform/dos.h"

namespace {

constexpr TerminalStyle kPlain{false, CHAFA_PIXEL_MODE_SYMBOLS, CHAFA_CANVAS_MODE_FGBG,
                               CHAFA_DITHER_MODE_NONE};

// The picture protocols that chafa's database knows of the terminal in this environment.
ChafaPixelMode pixel_mode(ChafaTermInfo* info) {
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        return CHAFA_PIXEL_MODE_KITTY;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) return CHAFA_PIXEL_MODE_ITERM2;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return CHAFA_PIXEL_MODE_SIXELS;
    return CHAFA_PIXEL_MODE_SYMBOLS;
}

bool truecolour_said() {
    const char* colorterm = dos_getenv("COLORTERM");
    return colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

// Character cells: direct colour only where COLORTERM says so (many terminals that call themselves
// xterm-256color have 256 colours alone); otherwise the most colours terminfo gives the type, or chafa's
// database for a type terminfo does not know. The 240 colours leave out the 16 that the user's theme sets.
ChafaCanvasMode cell_colours(int colours, ChafaTermInfo* info) {
    if (truecolour_said()) return CHAFA_CANVAS_MODE_TRUECOLOR;
    if (colours == 0) {
        if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
            return CHAFA_CANVAS_MODE_INDEXED_240;
        if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
            return CHAFA_CANVAS_MODE_INDEXED_16;
        return CHAFA_CANVAS_MODE_INDEXED_8;
    }
    if (colours >= 256) return CHAFA_CANVAS_MODE_INDEXED_240;
    if (colours >= 16) return CHAFA_CANVAS_MODE_INDEXED_16;
    return CHAFA_CANVAS_MODE_INDEXED_8;
}

} // namespace

// TERM unset, dumb, or a type that terminfo knows to have no colour gets plain characters. Sixels are made
// with a palette of the picture's own colours (chafa builds one in its true-colour mode) and error diffusion;
// kitty and iTerm2 images carry true colour; character cells of few colours get ordered dithering.
TerminalStyle terminal_style(int fd, ChafaTermInfo* info) {
    const char* term = dos_getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0) return kPlain;
    const int colours = terminfo_colours(term, fd);
    TerminalStyle style{true, pixel_mode(info), CHAFA_CANVAS_MODE_TRUECOLOR, CHAFA_DITHER_MODE_NONE};
    if (style.pixels == CHAFA_PIXEL_MODE_SIXELS) style.dither = CHAFA_DITHER_MODE_DIFFUSION;
    if (style.pixels == CHAFA_PIXEL_MODE_SYMBOLS) {
        style.canvas = cell_colours(colours, info);
        if (style.canvas != CHAFA_CANVAS_MODE_TRUECOLOR) style.dither = CHAFA_DITHER_MODE_ORDERED;
    }
    if (colours < 0 && style.pixels == CHAFA_PIXEL_MODE_SYMBOLS) return kPlain;
    return style;
}
