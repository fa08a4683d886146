/*
 * Holds the print state; a reset zeroes the position and nulls jobBlock without freeing it.
 */
#include "print/print_state.h"

PrintState g_print;

void print_state_reset() {
    g_print = PrintState{};
}
