// KWTOOLS.INI: settings read once at start, before anything else happens.
#include <cstring>

#include "core/arena.h"
#include "core/settings.h"
#include "interp/settings_commands.h"
#include "platform/dos.h"
#include "store/file_slot.h"

namespace {

constexpr const char* kIniName = "KWTOOLS.INI";
constexpr uint32_t kIniBuffer = 8192;
constexpr int kIniRecord = 80;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Settings decide where files are written and read (PRINTFILE, TEMPDIR, HELPFILE), so a file that somebody
// else could have written is not taken for the user's own: as ssh does with its configuration, one owned by
// another user than the user or the system, or that others may write, is passed over for the next.
int open_trusted(const char* path, void* buffer) {
    const int slot = fs_open(path, buffer, kIniBuffer, kIniRecord, kReadMode);
    if (slot < 0 || dos_file_trusted(g_slots[slot].handle)) return slot;
    fs_close(slot);
    return -1;
}

// Opens the first trusted KWTOOLS.INI found: the current directory, then each directory of INIT (or PATH).
int open_init_file(void* buffer) {
    int slot = open_trusted(kIniName, buffer);
    if (slot >= 0) return slot;
    const char* list = dos_getenv("INIT");
    if (!list) list = dos_getenv("PATH");
    if (!list) return -1;
    while (*list) {
        const char* end = list;
        while (*end && *end != ';' && *end != ':')
            ++end;
        const size_t n = static_cast<size_t>(end - list);
        char path[kPathMax];
        // A directory too long for a path is passed over rather than cut into another name.
        if (n > 0 && n + 1 + std::strlen(kIniName) < sizeof path) {
            std::memcpy(path, list, n);
            size_t len = n;
            const char last = path[len - 1];
            if (last != '\\' && last != '/' && last != ':') path[len++] = '\\';
            std::strcpy(path + len, kIniName);
            slot = open_trusted(path, buffer);
            if (slot >= 0) return slot;
        }
        list = *end ? end + 1 : end;
    }
    return -1;
}

void upper_case(char* text) {
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}

// Trims a line; nullptr for an empty line or a comment.
char* trim(char* line) {
    char* start = line;
    while (*start && is_blank(*start))
        ++start;
    size_t n = std::strlen(start);
    while (n > 0 && is_blank(start[n - 1]))
        start[--n] = '\0';
    if (n == 0 || start[0] == ';') return nullptr;
    return start;
}

// SET with the text before the first "=" as the name; blanks around it stay part of name and value. The
// line is upper-cased as a command line would be, except a value that keeps its case (TEMPDIR).
void apply_line(char* line) {
    char* equals = std::strchr(line, '=');
    if (equals) *equals = '\0';
    upper_case(line);
    // A line that names no variable, or a value that does not fit, has no effect and says nothing: the
    // initialisation file never reports anything.
    if (!equals) {
        (void)setting_assign(line, nullptr, true);
        return;
    }
    const SettingEntry* row = setting_find(line);
    if (!row || !setting_keeps_case(*row)) upper_case(equals + 1);
    CommandArg value{equals + 1, leading_number(equals + 1)};
    (void)setting_assign(line, &value, true);
}

} // namespace

int read_init_file() {
    const size_t mark = mem_mark();
    void* buffer = mem_alloc(kIniBuffer + kIniRecord);
    if (!buffer) return 2;
    const int slot = open_init_file(buffer);
    if (slot < 0) {
        mem_release(mark);
        return 0;
    }
    bool applies = true; // lines before the first section header apply
    char line[kIniRecord];
    while (fs_gets(line, sizeof line, slot)) {
        char* text = trim(line);
        if (!text) continue;
        if (text[0] == '[') {
            upper_case(text);
            applies = std::strncmp(text + 1, "GRADIX", 6) == 0;
        } else if (applies) {
            apply_line(text);
        }
    }
    fs_close(slot);
    mem_release(mark);
    return 1;
}
