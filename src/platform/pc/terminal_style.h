// How the user's terminal can show the emulated screen: which picture protocol, how many colours, and
// whether escape sequences may be sent at all. Decided from TERM, COLORTERM, the terminfo database and
// chafa's database of terminals.
#pragma once

#include <chafa.h>

struct TerminalStyle {
    bool escapes;          // false: plain characters only, not a single escape sequence
    ChafaPixelMode pixels; // sixels, kitty or iTerm2 images, or character cells
    ChafaCanvasMode canvas;
    ChafaDitherMode dither;
};

// The style of the terminal open on fd, as the environment and chafa's view of it (info) describe it.
TerminalStyle terminal_style(int fd, ChafaTermInfo* info);

// The colours that terminfo gives the terminal type term: -1 when it has none, 0 when the type is not in
// the database.
int terminfo_colours(const char* term, int fd);
