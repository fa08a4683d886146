/*
 * Puts the program's global records back to their start-up state by walking one table that pairs
 * names with reset functions. The table's order is the order of the resets, from g_pc first to
 * g_program last, so where a row stands counts as well. A new row is picked up by the loop and the
 * count without further edits.
 */
#include "interp/state_records.h"

#include "colour/grey_palette.h"
#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "display/adapter.h"
#include "display/line_routines.h"
#include "formats/gif.h"
#include "interp/help.h"
#include "interp/program.h"
#include "interp/script.h"
#include "platform/dos.h"
#include "platform/pc/monitor.h"
#include "platform/pc/pc.h"
#include "platform/printer_port.h"
#include "platform/workers.h"
#include "print/print_state.h"
#include "store/file_slot.h"
#include "store/histogram_state.h"
#include "store/image.h"
#include "store/point_state.h"

namespace {

// Has the plain signature that the table's function pointers require.
void arena_reset_default() {
    arena_reset();
}

} // namespace

// The process's own records (the standard-output buffer, the line editor, the timer's start, the signal
// handlers) live as long as the process and are not here.
const StateRecord kStateRecords[] = {
    {"g_pc", pc_reset},
    {"g_monitor", monitor_reset},
    {"keyboard", keyboard_reset},
    {"g_printerPort", printer_port_reset},
    {"g_workers", workers_reset},
    {"g_arena", arena_reset_default},
    {"g_console", console_reset},
    {"g_settings", settings_reset},
    {"g_slots", slots_reset},
    {"g_slotLosses", slot_losses_reset},
    {"g_images", images_reset},
    {"g_palette", palette_reset},
    {"g_point", point_reset},
    {"g_histogram", histogram_state_reset},
    {"g_greyPalette", grey_palette_reset},
    {"g_gif", gif_state_reset},
    {"g_print", print_state_reset},
    {"g_adapter", adapter_reset},
    {"g_showScreen", show_screen_reset},
    {"g_help", help_reset},
    {"g_scriptArgs", script_args_reset},
    {"g_program", program_reset},
};
// Computed here because the header declares the array without a bound, so sizeof cannot be applied
// to it elsewhere.
const int kStateRecordCount = sizeof kStateRecords / sizeof kStateRecords[0];

void state_reset_all() {
    for (const StateRecord& r : kStateRecords)
        r.reset();
}
