// The terminfo lookup on its own: <term.h> defines a macro for every capability name (columns, lines, ...).
#include <curses.h>
#include <term.h>

#include "platform/pc/terminal_style.h"

// readline may have set up a terminal of its own; it is put back after the lookup.
int terminfo_colours(const char* term, int fd) {
    TERMINAL* const saved = cur_term;
    int error = 0;
    int colours = 0;
    if (setupterm(const_cast<char*>(term), fd, &error) == OK) {
        colours = tigetnum(const_cast<char*>("colors"));
        if (colours < 0) colours = -1;
        del_curterm(cur_term);
    }
    set_curterm(saved);
    return colours;
}
