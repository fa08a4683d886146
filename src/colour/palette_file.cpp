#include "colour/palette_file.h"

#include <cstring>

#include "colour/grey_palette.h"
#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "store/file_slot.h"
#include "store/image.h"

namespace {

constexpr uint32_t kTextBuffer = 8192;
constexpr int32_t kTextRecord = 80;
constexpr int kEntries = 256;

struct PaletteFile {
    int slot;
    int first; // entries first .. end - 1
    int end;
    size_t mark;
    char path[kPathMax];
};

// Truncated toward zero; values beyond 16 bits are held at its ends, so a huge offset is refused like any
// other out of range and a huge count is clipped like any other.
int whole_number(float value) {
    if (!(value > -32768.0f)) return -32768;
    if (!(value < 32767.0f)) return 32767;
    return static_cast<int>(value);
}

// Returns 0 with the file open in f.slot, or a result code; f.slot is -1 when the syntax line was printed.
// An offset outside the table is refused rather than clipped: entries that do not exist cannot be meant. A
// count below 1 (a PALETTE of 0 or less by default) reads or writes no entry, though the file is still
// opened.
int open_palette_file(int argc, CommandArg* argv, const char* syntax, int defaultCount, int mode,
                      PaletteFile& f) {
    f.slot = -1;
    if (argc < 2) {
        con_print("%s", syntax);
        return kOk;
    }
    std::strcpy(f.path, build_path(g_settings.mapDir, argv[1].text, "MAP"));
    const int offset = argc > 2 ? whole_number(argv[2].value) : 0;
    int count = argc > 3 ? whole_number(argv[3].value) : defaultCount;
    if (argc > 4) warn(kWarnArgsIgnored);
    if (offset < 0 || offset >= kEntries) return kErrParam;
    if (offset + count > kEntries) count = kEntries - offset;
    f.first = offset;
    f.end = count > 0 ? offset + count : offset;
    f.mark = mem_mark();
    void* buffer = mem_alloc(kTextBuffer + kTextRecord);
    if (!buffer) return kErrMemory;
    const int slot = fs_open(f.path, buffer, kTextBuffer, kTextRecord, mode);
    if (slot < 0) return kErrFileIo;
    f.slot = slot;
    return kOk;
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// The next decimal number, and the character that ended it. False at the end of the file, also when the file
// ends right after the digits: a number is only taken once something follows it.
bool read_number(int slot, uint16_t& value, int& ender) {
    int c = fs_getc(slot);
    while (!is_digit(c)) {
        if (c < 0) return false;
        c = fs_getc(slot);
    }
    value = 0;
    while (is_digit(c)) {
        value = static_cast<uint16_t>(value * 10 + (c - '0'));
        c = fs_getc(slot);
    }
    if (c < 0) return false;
    ender = c;
    return true;
}

bool skip_line(int slot) {
    for (int c = fs_getc(slot); c != '\n'; c = fs_getc(slot)) {
        if (c < 0) return false;
    }
    return true;
}

using StoreComponent = void (*)(int entry, int component, uint16_t value);

// Reads entries until they are all there or the file ends; the entries read so far keep their new values.
void read_entries(const PaletteFile& f, StoreComponent store) {
    for (int i = f.first; i < f.end; ++i) {
        int ender = 0;
        for (int component = 0; component < 3; ++component) {
            uint16_t value = 0;
            if (!read_number(f.slot, value, ender)) return;
            store(i, component, value);
        }
        if (ender != '\n' && !skip_line(f.slot)) return;
    }
}

void store_palette(int entry, int component, uint16_t value) {
    uint8_t* planes[3] = {g_palette.red, g_palette.green, g_palette.blue};
    planes[component][entry] = static_cast<uint8_t>(value);
}

// An 8-bit level becomes a 6-bit DAC value.
void store_grey(int entry, int component, uint16_t value) {
    g_greyPalette.entries[entry][component] = static_cast<uint8_t>((value >> 2) & 63);
}

int load_into(int argc, CommandArg* argv, const char* syntax, int defaultCount, StoreComponent store) {
    PaletteFile f{};
    const int rc = open_palette_file(argc, argv, syntax, defaultCount, kReadMode, f);
    if (rc || f.slot < 0) return rc;
    con_print("Reading %s...\r\n", f.path);
    read_entries(f, store);
    fs_close(f.slot);
    mem_release(f.mark);
    return kOk;
}

} // namespace

int cmd_pload(int argc, CommandArg* argv) {
    return load_into(argc, argv, "Syntax is PLOAD <filename> <offset> <count>\r\n", g_settings.palette,
                     store_palette);
}

int cmd_graypal(int argc, CommandArg* argv) {
    return load_into(argc, argv, "Syntax is TGAPAL <filename> <offset> <count>\r\n", kEntries, store_grey);
}

// A write that the disk did not take, at once or when the last buffer goes out at the close, is reported as a
// file error rather than a palette file that silently lacks its last entries.
int cmd_psave(int argc, CommandArg* argv) {
    PaletteFile f{};
    const int rc = open_palette_file(argc, argv, "Syntax is PSAVE <filename> <offset> <count>\r\n",
                                     g_settings.palette, kWriteMode, f);
    if (rc || f.slot < 0) return rc;
    con_print("Writing %s...\r\n", f.path);
    for (int i = f.first; i < f.end; ++i) {
        char* line = reinterpret_cast<char*>(fs_current(f.slot));
        buf_print(line, kTextRecord, "%d %d %d\r\n", g_palette.red[i], g_palette.green[i], g_palette.blue[i]);
        if (fs_write(f.slot, static_cast<long>(std::strlen(line))) < 0) return kErrFileIo;
    }
    if (fs_close(f.slot) < 0) return kErrFileIo;
    mem_release(f.mark);
    return kOk;
}
