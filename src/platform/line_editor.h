// Line input at a terminal through readline: editing, a history for the run, and Tab completion of command
// names (first word) and file names (later words).
#pragma once

#include "platform/dos.h"

// Whether lines are edited: standard input and output are both terminals. With output redirected the editor's
// echo would end up among the console text, so plain reads are used instead.
bool line_editor_usable();
// As dos_read_line. The unfinished last line of standard output (the prompt) becomes the editor's prompt, so
// that redrawing the line keeps it in place.
int line_editor_read(char* buf, int capacity, bool* truncated);
void line_editor_set_commands(CompletionSource source);
