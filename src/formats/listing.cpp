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

// Searches the directory prefix with the pattern "*.<extension>" (ordinary files only).
bool search_pattern(const char* prefix, const char* extension, DosFindRecord* rec) {
    char search[kPathMax];
    buf_print(search, sizeof search, "%s*.%s", prefix, extension);
    return dos_find_first(search, false, rec) == 0;
}

// Starts the search that the target asks for and leaves the directory prefix of its entries in prefix (room
// for kPathMax). A target naming a directory lists that directory with the pattern (*patterned is set); any
// other target (a file, a wildcard, a "." entry) is the search itself. False when nothing matches.
bool start_search(const char* target, const char* extension, char* prefix, DosFindRecord* rec,
                  bool* patterned) {
    const size_t length = std::strlen(target);
    std::memcpy(prefix, target, length + 1);
    *patterned = false;
    if (length > 0 && !is_path_separator(target[length - 1])) {
        if (dos_find_first(target, true, rec) != 0) return false;
        if (!(rec->attributes & kDosAttrDirectory) || rec->name[0] == '.') {
            cut_to_directory(prefix);
            return true;
        }
        dos_find_end(rec);
        std::strcat(prefix, "/");
    }
    *patterned = true;
    return search_pattern(prefix, extension, rec);
}

// The extensions a directory is listed with: the format's own, then the others it claims (.JPEG beside .JPG).
constexpr int kMostListed = 4;
int listed_extensions(const FormatEntry* format, const char** out) {
    if (!format) {
        out[0] = "*";
        return 1;
    }
    int n = 0;
    out[n++] = format->extension;
    for (const char* const* e = format->claimedExtensions; e && *e && n < kMostListed; ++e)
        if (std::strcmp(*e, format->extension) != 0) out[n++] = *e;
    return n;
}

// Every entry of the search begun in rec, two descriptions to a line.
void list_entries(const FormatEntry* format, const char* prefix, DosFindRecord* rec, uint8_t* header,
                  int* count) {
    do {
        describe(format, prefix, *rec, header);
        ++*count;
        con_print(*count & 1 ? "    " : "\r\n");
    } while (dos_find_next(rec) == 0);
}

} // namespace

int cmd_dir(int argc, CommandArg* argv) {
    const FormatEntry* format = listing_format(argv[0].text);
    auto* header = static_cast<uint8_t*>(mem_alloc(kDirHeaderBytes));
    if (!header) return kErrMemory;
    const char* extensions[kMostListed];
    const int listed = listed_extensions(format, extensions);
    size_t longest = 0;
    for (int e = 0; e < listed; ++e)
        longest = std::strlen(extensions[e]) > longest ? std::strlen(extensions[e]) : longest;
    const char* target = argc < 2 ? g_settings.picDir : argv[1].text;
    if (argc > 2) warn(kWarnArgsIgnored);
    // Room for the target, a "/" and the pattern "*." + extension; nothing longer can be found.
    if (std::strlen(target) + 2 + 2 + longest >= kPathMax) return kErrNotFound;
    char prefix[kPathMax];
    DosFindRecord rec{};
    bool patterned = false;
    bool found = start_search(target, extensions[0], prefix, &rec, &patterned);
    int count = 0;
    for (int e = 0;;) {
        if (found) list_entries(format, prefix, &rec, header, &count);
        dos_find_end(&rec);
        if (!patterned || ++e == listed) break;
        found = search_pattern(prefix, extensions[e], &rec);
    }
    if (count == 0) return kErrNotFound;
    if (count & 1) con_print("\r\n");
    return kOk;
}
