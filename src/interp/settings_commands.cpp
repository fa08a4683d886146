/*
 * Answers SET and LIST from the shared settings record and the program's static tables. SET prints
 * or assigns variables, and on one path moves image files once the new directory is stored. LIST
 * turns its first argument into an item number, which picks the table or list to print.
 */
#include "interp/settings_commands.h"

#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "display/display_table.h"
#include "formats/registry.h"
#include "interp/dispatch.h"
#include "print/printer_table.h"
#include "store/image.h"

namespace {

// The array reference lets the compiler deduce N, so a table that gains a row needs no change
// here.
template <class Row, int N> void print_table_names(const Row (&table)[N]) {
    const char* names[N];
    for (int i = 0; i < N; ++i)
        names[i] = table[i].name;
    print_name_list(names, N);
}

void print_displays() {
    for (const DisplayEntry& row : kDisplayTable)
        con_print("%-10.10s%4dx%4d %s\r\n", row.name, row.width, row.height, row.description);
}

} // namespace

void print_name_list(const char* const* names, int count) {
    for (int i = 0; i < count; ++i) {
        // The break comes before a name, not after the sixth, so twelve names give two full lines
        // and no blank one.
        if (i > 0 && i % 6 == 0) con_print("\r\n");
        con_print(" %-12.12s", names[i]);
    }
    con_print("\r\n");
}

// TEMPDIR takes its value in the case it was typed in, and the images already made move to the new
// directory with their files; where they cannot go, TEMPDIR stays as it was.
int cmd_set(int argc, CommandArg* argv) {
    if (argc == 1) {
        const int rc = settings_print();
        if (rc) return rc;
        con_print("%-12.12s= %lu\r\n", "FREE MEMORY", mem_free_bytes());
        return kOk;
    }
    const SettingEntry* row = setting_find(argv[1].text);
    if (!row || !setting_keeps_case(*row)) return setting_assign(argv[1].text, argc > 2 ? &argv[2] : nullptr);
    // Copied before the assignment overwrites it, since the move below needs the old directory.
    char previous[sizeof g_settings.tempDir];
    std::strcpy(previous, g_settings.tempDir);
    CommandArg typed{};
    if (argc > 2) {
        // Only this copy gets the typed text; the caller's token keeps its own.
        typed = argv[2];
        typed.text = const_cast<char*>(arg_typed(argv[2]));
    }
    const int rc = setting_assign(argv[1].text, argc > 2 ? &typed : nullptr);
    if (rc) return rc;
    return images_move_temp_dir(previous);
}

int cmd_list(int argc, CommandArg* argv) {
    static constexpr const char* kItems[] = {"VARIABLES", "COMMANDS", "BUFFERS", "PRINTERS",
                                             "FORMATS",   "DISPLAYS", ""};
    if (argc == 1) {
        con_print("Listable items:\r\n");
        for (int i = 0; kItems[i][0]; ++i)
            con_print("%s\r\n", kItems[i]);
        return kOk;
    }
    // Items count from 1 in the order of kItems: BUFFERS gives 3, and DISPLAYS, 6, reaches the
    // default case.
    const int item = keyword_index(argv[1].text, kItems);
    if (item == 0) return kErrParam;
    if (argc > 2) warn(kWarnArgsIgnored);
    switch (item) {
    case 1:
        return settings_print();
    case 2:
        print_table_names(kCommandTable);
        return kOk;
    case 3:
        list_buffers();
        return kOk;
    case 4:
        print_table_names(kPrinterTable);
        return kOk;
    case 5:
        print_table_names(kFormatTable);
        return kOk;
    default:
        print_displays();
        return kOk;
    }
}
