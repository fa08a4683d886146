/*
 * Answers HELP with a fixed notice, or with one topic's text copied from the help file to standard
 * output. The first request for a topic reads the whole file once and notes in g_help where the
 * text of each known name begins; later requests look the name up and seek straight there.
 * Indexing and lookup share find_topic, so a name leads to the same offset slot both times. The
 * index stays until the HELPFILE setting names another file.
 */
#include "interp/help.h"

#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "platform/dos.h"
#include "store/file_slot.h"

HelpIndex g_help;

// Zeroes the offsets along with the flag, so a topic absent from the next file counts as missing
// instead of pointing into the old text.
void help_reset() {
    g_help = HelpIndex{};
}

namespace {

constexpr uint32_t kHelpBuffer = 8192;
constexpr int kHelpRecord = 80;
constexpr size_t kNameMax = 64; // longer topic names can match no table row

// Each string is printed through "%s\r\n", so it needs no line ending of its own and a percent
// sign in it would be harmless.
constexpr const char* kNotice[] = {
    "gradix is free software: you may copy, change and share it under the terms of",
    "the GNU General Public License, version 3 or later. It comes with NO WARRANTY;",
    "see the file LICENSE that came with it for the details.",
    " ",
    "Found a fault, or have an idea that would make gradix better? Please tell us:",
    "a short script that shows the problem is the most useful report of all.",
    " ",
    "  The gradix project",
    "  Sources and fault reports: the project's repository, file an issue there",
    "  Help file: GX.HLP, beside the program; HELP <name> reads it",
    " ",
    "   ####   ####     ###   ####   ###  #   #",
    "  #       #   #   #   #  #   #   #    # # ",
    "  #  ##   ####    #####  #   #   #     #  ",
    "  #   #   #  #    #   #  #   #   #    # # ",
    "   ###    #   #   #   #  ####   ###  #   #",
    "  ----------------------------------------",
    " ",
    "Typing LIST COMMANDS will give you a list of valid commands.  You can get",
    "help on one of these commands by typing HELP <command name>.  For example,",
    "type HELP GLOAD to get help on the GLOAD command.",
};

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// offset points into g_help, so the indexer can write through it and cmd_help can read through it;
// it is null when no table has the name.
struct Topic {
    uint32_t* offset;
    const char* label;
};

// Sharing N makes the compiler reject an offset array whose length differs from its table's, as
// row i must own offset i.
template <class Row, int N>
uint32_t* find_row(const Row (&table)[N], uint32_t (&offsets)[N], const char* name) {
    for (int i = 0; i < N; ++i)
        if (std::strcmp(table[i].name, name) == 0) return &offsets[i];
    return nullptr;
}

// Whole names only, in the order commands, formats, displays, printers, settings.
Topic find_topic(const char* name) {
    if (uint32_t* p = find_row(kCommandTable, g_help.commands, name)) return {p, "Command"};
    if (uint32_t* p = find_row(kFormatTable, g_help.formats, name)) return {p, "File format"};
    if (uint32_t* p = find_row(kDisplayTable, g_help.displays, name)) return {p, "Display type"};
    if (uint32_t* p = find_row(kPrinterTable, g_help.printers, name)) return {p, "Printer type"};
    if (uint32_t* p = find_row(kSettingTable, g_help.settings, name)) return {p, "Variable"};
    return {nullptr, nullptr};
}

// The help file as named; a bare name missing from the current directory is the one installed with gradix.
int open_help_file(void* buffer) {
    const int slot = fs_open(g_settings.helpFile, buffer, kHelpBuffer, kHelpRecord, kReadMode);
    // A slash, backslash or colon means that a place was named, as in C:GX.HLP, so a failure there
    // is final.
    if (slot >= 0 || std::strpbrk(g_settings.helpFile, "/\\:")) return slot;
    const char* installed = dos_installed_file(g_settings.helpFile);
    return installed ? fs_open(installed, buffer, kHelpBuffer, kHelpRecord, kReadMode) : -1;
}

void index_help_file() {
    const size_t mark = mem_mark();
    void* buffer = mem_alloc(kHelpBuffer + kHelpRecord);
    const int slot = buffer ? open_help_file(buffer) : -1;
    if (slot < 0) {
        mem_release(mark);
        return;
    }
    con_print("Reading %s...\r\n", "help file");
    // A topic is "~", a name ended by white space, more white space, then text up to the next "~".
    // In "~CGA\r\nText" the name ends at byte 4, byte 5 is skipped, and "T" gives CGA the offset
    // 6. Since "~" comes first, no text can begin at 0, which leaves 0 free to mean no topic.
    enum { kOutside, kName, kSkip } state = kOutside;
    char name[kNameMax + 1];
    size_t length = 0;
    uint32_t* target = nullptr;
    uint32_t count = 0;
    // A help file without end (/dev/zero, a pipe) is indexed only until Ctrl-C, as every long command runs;
    // the index is not kept then, and the next HELP tries again.
    for (int c; (c = fs_getc(slot)) >= 0; ++count) {
        if (dos_break_pending()) break;
        switch (state) {
        case kOutside:
            if (c == '~') state = kName, length = 0;
            break;
        case kName:
            if (is_space(c)) {
                name[length < kNameMax ? length : kNameMax] = '\0';
                target = length < kNameMax ? find_topic(name).offset : nullptr;
                state = kSkip;
            } else if (length < kNameMax) {
                // Upper case, because find_topic compares exactly and dispatch_line upper-cases
                // the typed line.
                name[length++] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            } else {
                length = kNameMax + 1;
            }
            break;
        case kSkip:
            if (is_space(c)) break;
            // If a name occurs twice, the later text wins. A topic without text gets the offset of
            // the next "~", where show_topic stops at once.
            if (target) *target = count;
            state = kOutside;
            if (c == '~') state = kName, length = 0;
            break;
        }
    }
    fs_close(slot);
    mem_release(mark);
    if (dos_break_pending()) return;
    g_help.indexed = 1;
    std::strcpy(g_help.indexedFile, g_settings.helpFile);
}

int show_topic(uint32_t offset) {
    const size_t mark = mem_mark();
    void* buffer = mem_alloc(kHelpBuffer + kHelpRecord);
    if (!buffer) return kErrMemory;
    const int slot = open_help_file(buffer);
    // The slot and the arena can be left as they are: after a failed command dispatch_line closes
    // open files and empties the arena.
    if (slot < 0 || fs_seek(slot, offset) < 0) return kErrFileIo;
    // The text goes to standard output unchanged, bypassing the console, so it shows even with output off.
    char piece[kHelpRecord];
    size_t n = 0;
    // The text is written in blocks of 80 bytes and a remainder: 200 bytes go out as 80, 80 and
    // 40.
    for (int c; (c = fs_getc(slot)) >= 0 && c != '~' && !dos_break_pending();) {
        piece[n++] = static_cast<char>(c);
        if (n == sizeof piece) dos_write(kStdoutHandle, piece, n), n = 0;
    }
    if (n) dos_write(kStdoutHandle, piece, n);
    fs_close(slot);
    mem_release(mark);
    return kOk;
}

} // namespace

int cmd_help(int argc, CommandArg* argv) {
    if (argc < 2) {
        for (const char* line : kNotice)
            con_print("%s\r\n", line);
        return kOk;
    }
    // Offsets belong to the file they were read from: another HELPFILE is indexed afresh.
    if (g_help.indexed && std::strcmp(g_help.indexedFile, g_settings.helpFile) != 0) help_reset();
    if (!g_help.indexed) index_help_file();
    const Topic topic = find_topic(argv[1].text);
    // An unknown name and a known one without text get the same answer, and kOk lets a script
    // carry on.
    if (!topic.offset || *topic.offset == 0) {
        con_print("Sorry, no help is available on that subject.\r\n");
        return kOk;
    }
    con_print("\r\n%s (%s):\r\n\r\n", argv[1].text, topic.label);
    return show_topic(*topic.offset);
}
