// DIR, GDIR and TDIR: the picture directory, two entries to a line, with a line of header facts per file.
#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "formats/registry.h"
#include "platform/dos.h"
#include "store/file_slot.h"

namespace {

// Which row a listing describes its entries by: DIR the one FILEFORMAT names, GDIR and TDIR their own;
// nullptr lists every file by name.
const FormatEntry* listing_format(const char* command) {
    if (command[0] == 'G') return format_named("GIF");
    if (command[0] == 'T') return format_named("TARGA");
    return current_format();
}

// Reads the start of the file into the zeroed header buffer and leaves the file open in *handle; false when
// it cannot be opened or read (and nothing is left open).
bool read_header(const char* path, uint8_t* header, long* length, int* handle) {
    std::memset(header, 0, kDirHeaderBytes);
    *handle = dos_open_read(path);
    if (*handle <= 0) return false;
    *length = dos_read(*handle, header, kDirHeaderBytes);
    if (*length > 0) return true;
    dos_close(*handle);
    return false;
}

long read_at(const DirEntry& e, int64_t offset, uint8_t* into, long n) {
    if (offset < 0 || n <= 0 || dos_seek(e.handle, offset) != 0) return 0;
    const long got = dos_read(e.handle, into, static_cast<size_t>(n));
    return got > 0 ? got : 0;
}

// A row without a description shows the name alone; one with a signature describes only the files that
// carry it. A file that cannot be read leaves its place empty.
void describe(const FormatEntry* format, const char* prefix, const DosFindRecord& rec, uint8_t* header) {
    if (!format || !format->describe) {
        con_print("%-32.32s", rec.name);
        return;
    }
    char path[kPathMax];
    const size_t prefixLength = std::strlen(prefix);
    const size_t nameLength = std::strlen(rec.name);
    // A path that does not fit cannot be opened: the entry keeps its place and shows nothing.
    if (prefixLength + nameLength >= kPathMax) return;
    std::memcpy(path, prefix, prefixLength);
    std::memcpy(path + prefixLength, rec.name, nameLength + 1);
    DirEntry e{};
    if (!read_header(path, header, &e.length, &e.handle)) return;
    if (format->signature && !format->signature(header, e.length)) {
        dos_close(e.handle);
        return;
    }
    e.header = header;
    e.readAt = read_at;
    char stem[9] = {}; // the name up to its first ".", as the lines show it
    for (size_t n = 0; n < sizeof stem - 1 && rec.name[n] && rec.name[n] != '.'; ++n)
        stem[n] = rec.name[n];
    e.stem = stem;
    e.kilobytes = static_cast<long>((uint64_t{rec.size} + 512) / 1024);
    char line[128];
    line[0] = '\0';
    format->describe(e, line, sizeof line);
    dos_close(e.handle);
    con_print("%s", line);
}

// The text up to and including the last ":", "/" or "\\" (empty when there is none).
void cut_to_directory(char* target) {
    size_t keep = 0;
    for (size_t i = 0; target[i]; ++i)
        if (is_path_separator(target[i])) keep = i + 1;
    target[keep] = '\0';
}

// Starts the search that the target asks for and leaves the directory prefix of its entries in prefix (room
// for kPathMax). A target naming a directory lists that directory with the pattern; any other target (a file,
// a wildcard, a "." entry) is the search itself. False when nothing matches.
bool start_search(const char* target, const char* extension, char* prefix, DosFindRecord* rec) {
    const size_t length = std::strlen(target);
    std::memcpy(prefix, target, length + 1);
    if (length > 0 && !is_path_separator(target[length - 1])) {
        if (dos_find_first(target, true, rec) != 0) return false;
        if (!(rec->attributes & kDosAttrDirectory) || rec->name[0] == '.') {
            cut_to_directory(prefix);
            return true;
        }
        dos_find_end(rec);
        std::strcat(prefix, "/");
    }
    char search[kPathMax];
    buf_print(search, sizeof search, "%s*.%s", prefix, extension);
    return dos_find_first(search, false, rec) == 0;
}

} // namespace

int cmd_dir(int argc, CommandArg* argv) {
    const FormatEntry* format = listing_format(argv[0].text);
    auto* header = static_cast<uint8_t*>(mem_alloc(kDirHeaderBytes));
    if (!header) return kErrMemory;
    const char* extension = format ? format->extension : "*";
    const char* target = argc < 2 ? g_settings.picDir : argv[1].text;
    if (argc > 2) warn(kWarnArgsIgnored);
    // Room for the target, a "/" and the pattern "*." + extension; nothing longer can be found.
    if (std::strlen(target) + 2 + 2 + std::strlen(extension) >= kPathMax) return kErrNotFound;
    char prefix[kPathMax];
    DosFindRecord rec{};
    if (!start_search(target, extension, prefix, &rec)) {
        dos_find_end(&rec);
        return kErrNotFound;
    }
    int count = 0;
    do {
        describe(format, prefix, rec, header);
        ++count;
        con_print(count & 1 ? "    " : "\r\n");
    } while (dos_find_next(&rec) == 0);
    dos_find_end(&rec);
    if (count & 1) con_print("\r\n");
    return kOk;
}
