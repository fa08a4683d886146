// DIR, GDIR and TDIR: the picture directory, two entries to a line, with a line of header facts per file.
#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "formats/registry.h"
#include "platform/dos.h"
#include "store/file_slot.h"

namespace {

constexpr long kHeaderBytes = 1024;

// Kind 0 lists every file; kinds 1 to 6 are the formats of the table, in table order.
constexpr int kKindTarga = 1;
constexpr int kKindGif = 3;

struct Entry {
    char stem[9]; // the name up to its first ".", as the lines show it
    long kilobytes;
    const uint8_t* header;
    long length; // header bytes read; the rest of the header buffer is zero
};

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool is_white(uint8_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// Targa header: width at 12, height at 14, pixel depth at 16; the contents are not checked.
void describe_targa(const Entry& e) {
    const uint16_t width = le16(e.header + 12);
    const uint16_t height = le16(e.header + 14);
    const uint8_t depth = e.header[16];
    if (depth == 8) {
        con_print("%-8.8s%4ux%4ux 256/ 256%5ldk %1s", e.stem, width, height, e.kilobytes, " ");
        return;
    }
    const char* label = depth == 16 ? "32k" : "16M";
    con_print("%-8.8s%4ux%4ux%4s/%4s%5ldk %1s", e.stem, width, height, label, label, e.kilobytes, " ");
}

// A PPM header number: white space and "#" comments skipped, the first character taken as a digit whatever it
// is, then digits while they follow. Reading stops at the end of the bytes read.
uint16_t ppm_number(const Entry& e, long* at) {
    long i = *at;
    while (i < e.length && (is_white(e.header[i]) || e.header[i] == '#')) {
        if (e.header[i] != '#') {
            ++i;
            continue;
        }
        while (i < e.length && e.header[i] != '\n')
            ++i;
        ++i;
    }
    uint16_t value = 0;
    if (i < e.length) value = static_cast<uint16_t>(e.header[i++] - '0');
    while (i < e.length && is_digit(e.header[i]))
        value = static_cast<uint16_t>(value * 10 + (e.header[i++] - '0'));
    *at = i;
    return value;
}

void describe_ppm(const Entry& e) {
    static constexpr const char* kTypes[] = {"AscBit", "AscGry", "AscCol", "BinBit", "BinGry", "BinCol"};
    const uint8_t type = e.header[1];
    const char* text = type >= '1' && type <= '6' ? kTypes[type - '1'] : "??????";
    long at = 2;
    const uint16_t width = ppm_number(e, &at);
    const uint16_t height = ppm_number(e, &at);
    con_print("%-8.8s%7s%5ux%4u%5ldk%6s", e.stem, text, width, height, e.kilobytes, " ");
}

// GIF logical screen: width at 6, height at 8, packed fields at 10 (bits 0-2 colour table size, 4-6
// resolution).
void describe_gif(const Entry& e) {
    static constexpr const char* kResolutions[] = {"8", "64", "512", "4k", "32k", "256k", "2M", "16M"};
    if (e.length < 3 || std::memcmp(e.header, "GIF", 3) != 0) return;
    const uint8_t packed = e.header[10];
    const int colours = 1 << ((packed & 7) + 1);
    con_print("%-8.8s%4ux%4ux%4d/%4s%5ldk %1s", e.stem, le16(e.header + 6), le16(e.header + 8), colours,
              kResolutions[(packed & 112) / 16], e.kilobytes, " ");
}

using Describe = void (*)(const Entry&);

// Indexed by listing kind; kinds without header facts (nullptr) show the entry's name alone.
constexpr Describe kDescriptions[kFormatCount + 1] = {
    nullptr, describe_targa, describe_ppm, describe_gif, nullptr, nullptr, nullptr,
};

int listing_kind(const char* command) {
    if (command[0] == 'G') return kKindGif;
    if (command[0] == 'T') return kKindTarga;
    return current_format_index() + 1;
}

// Reads the start of the file into the zeroed header buffer; false when it cannot be opened or read.
bool read_header(const char* path, uint8_t* header, long* length) {
    std::memset(header, 0, kHeaderBytes);
    const int handle = dos_open_read(path);
    if (handle <= 0) return false;
    *length = dos_read(handle, header, kHeaderBytes);
    dos_close(handle);
    return *length > 0;
}

void describe(int kind, const char* prefix, const DosFindRecord& rec, uint8_t* header) {
    if (!kDescriptions[kind]) {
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
    Entry e{};
    if (!read_header(path, header, &e.length)) return;
    e.header = header;
    size_t n = 0;
    while (n < sizeof e.stem - 1 && rec.name[n] && rec.name[n] != '.') {
        e.stem[n] = rec.name[n];
        ++n;
    }
    e.kilobytes = static_cast<long>((uint64_t{rec.size} + 512) / 1024);
    kDescriptions[kind](e);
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
    const int kind = listing_kind(argv[0].text);
    auto* header = static_cast<uint8_t*>(mem_alloc(kHeaderBytes));
    if (!header) return kErrMemory;
    const char* extension = kind == 0 ? "*" : kFormatTable[kind - 1].extension;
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
        describe(kind, prefix, rec, header);
        ++count;
        con_print(count & 1 ? "    " : "\r\n");
    } while (dos_find_next(&rec) == 0);
    dos_find_end(&rec);
    if (count & 1) con_print("\r\n");
    return kOk;
}
