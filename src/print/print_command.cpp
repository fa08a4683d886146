#include "print/print_command.h"

#include <algorithm>
#include <cstring>

#include "core/arena.h"
#include "core/command.h"
#include "core/console.h"
#include "core/settings.h"
#include "print/print_state.h"
#include "print/printer_table.h"
#include "store/image.h"

namespace {

// Printer names are matched whole and exactly, unlike the prefixes of commands and settings.
const PrinterEntry* printer_row(const char* name) {
    for (const PrinterEntry& row : kPrinterTable)
        if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

// The position is a 16-bit number: a larger argument is taken as the nearest one that fits.
int16_t position_of(float value) {
    return static_cast<int16_t>(std::clamp<int32_t>(arg_integer(value), INT16_MIN, INT16_MAX));
}

} // namespace

int cmd_print(int argc, CommandArg* argv) {
    if (img_new().planes == 0) return kErrEmpty;
    if (argc > 1) g_print.horizontalPosition = position_of(argv[1].value);
    if (argc > 3) warn(kWarnArgsIgnored);
    const PrinterEntry* row = printer_row(g_settings.printer);
    if (!row) {
        con_print("Unrecognized printer type.\r\n");
        return kOk;
    }
    con_print("Printing...\r\n");
    g_print.jobBlock = static_cast<uint8_t*>(mem_alloc(kJobBufferSize + kJobRecordSize));
    if (!g_print.jobBlock) return kErrMemory;
    const int rc = row->print();
    g_print.jobBlock = nullptr;
    if (rc == 0) con_print("\rDone.    \r\n");
    return rc;
}
