#include "platform/dos.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/ascii.h"
#include "platform/dir_scan.h"
#include "platform/dos_path.h"
#include "platform/wildcard.h"

namespace {

struct FoundEntry {
    std::string name;
    uint8_t attributes;
    uint32_t size;
};

// The matches are gathered and sorted when the search starts, so a listing comes out in the same order on
// every file system: "." and ".." first, as DOS gives them, then the names regardless of case.
struct FindSearch {
    std::string directory; // with its closing "/", or empty for the current directory
    std::string pattern;   // the name part
    bool directoriesToo;
    std::vector<FoundEntry> entries;
    size_t next;
};

bool name_before(const FoundEntry& a, const FoundEntry& b) {
    const size_t common = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < common; ++i) {
        const char x = ascii_lower(a.name[i]);
        const char y = ascii_lower(b.name[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

// Only plain files and directories are listed: a device or a pipe would hang a listing that opens each file.
// Names beginning with "." are hidden, as DOS leaves files with the hidden attribute out of a search: the
// temporary directories of other instances and the new file of a save in progress are among them.
void consider_entry(FindSearch& search, const char* name) {
    if (name[0] == '.' || !dos_wildcard_match(search.pattern.c_str(), name)) return;
    const std::string path = search.directory + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return; // a dangling link names nothing
    if (S_ISDIR(st.st_mode)) {
        if (search.directoriesToo) search.entries.push_back({name, kDosAttrDirectory, 0});
        return;
    }
    if (!S_ISREG(st.st_mode)) return;
    const uint32_t size = st.st_size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(st.st_size);
    search.entries.push_back({name, 0, size});
}

bool collect_entry(void* context, const char* name) {
    consider_entry(*static_cast<FindSearch*>(context), name);
    return true;
}

// Splits the pattern at its last separator: the directory part, resolved regardless of case, and the name.
bool open_directory(const char* pattern, FindSearch& search) {
    const char* slash = nullptr;
    for (const char* p = pattern; *p; ++p)
        if (*p == '/' || *p == '\\') slash = p;
    search.pattern = slash ? slash + 1 : pattern;
    if (!slash) return true;
    const std::string typed(pattern, static_cast<size_t>(slash - pattern) + 1);
    char real[PATH_MAX];
    if (dos_resolve_path(typed.c_str(), PathUse::existing, real, sizeof real) != 0) return false;
    search.directory = real;
    return true;
}

void fill_record(const FoundEntry& entry, DosFindRecord* rec) {
    rec->attributes = entry.attributes;
    rec->size = entry.size;
    const size_t length = std::min(entry.name.size(), sizeof rec->name - 1);
    memcpy(rec->name, entry.name.data(), length);
    rec->name[length] = '\0';
}

} // namespace

int dos_find_first(const char* pattern, bool directoriesToo, DosFindRecord* rec) {
    rec->search = nullptr;
    FindSearch* search = new FindSearch{};
    search->directoriesToo = directoriesToo;
    if (!open_directory(pattern, *search) || search->pattern.empty() ||
        dir_scan(search->directory.empty() ? "." : search->directory.c_str(), collect_entry, search) != 0) {
        delete search;
        return -1;
    }
    std::sort(search->entries.begin(), search->entries.end(), name_before);
    if (directoriesToo) {
        for (const char* dots : {"..", "."})
            if (dos_wildcard_match(search->pattern.c_str(), dots))
                search->entries.insert(search->entries.begin(), FoundEntry{dots, kDosAttrDirectory, 0});
    }
    rec->search = search;
    return dos_find_next(rec);
}

int dos_find_next(DosFindRecord* rec) {
    FindSearch* search = static_cast<FindSearch*>(rec->search);
    if (!search) return -1;
    if (search->next == search->entries.size()) {
        dos_find_end(rec); // a caller that only runs the search to its end leaks nothing
        return -1;
    }
    fill_record(search->entries[search->next++], rec);
    return 0;
}

void dos_find_end(DosFindRecord* rec) {
    delete static_cast<FindSearch*>(rec->search);
    rec->search = nullptr;
}
