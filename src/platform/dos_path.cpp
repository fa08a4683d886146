/*
 * Rewrites a DOS path in the caller's buffer into names the file system holds. The separators are
 * converted during the copy, then the components are handled from left to right: one that lstat
 * finds stays, another is looked up among its directory's entries. The order matters, because the
 * text already corrected is the directory scanned for the next component.
 */
#include "platform/dos_path.h"

#include <climits>
#include <cstring>
#include <sys/stat.h>

#include "platform/ascii.h"
#include "platform/dir_scan.h"

namespace {

struct CaseMatch {
    const char* wanted;
    char found[NAME_MAX + 1];
};

// Goes on after a match, as a later entry may sort lower: of "readme" and "README", the second is
// kept.
bool keep_first_match(void* context, const char* name) {
    CaseMatch* match = static_cast<CaseMatch*>(context);
    if (!ascii_equal_ignoring_case(name, match->wanted)) return true;
    if (!match->found[0] || strcmp(name, match->found) < 0) strcpy(match->found, name);
    return true;
}

bool is_dot_component(const char* name, size_t length) {
    return (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.');
}

// Fixes the spelling of the component at out[start, end), which must not exist as typed.
int respell_component(char* out, size_t start, size_t end, bool last, PathUse use) {
    CaseMatch match{};
    char wanted[NAME_MAX + 1];
    const size_t length = end - start;
    if (length > NAME_MAX) return -1;
    memcpy(wanted, out + start, length);
    wanted[length] = '\0';
    match.wanted = wanted;
    // The directory is the text before the component, its closing "/" included ("/" for the root).
    const char saved = out[start];
    // For "/tmp/Foo", start is 5 and this leaves "/tmp/"; start 0 is a relative name, looked up in
    // ".".
    out[start] = '\0';
    const int scanned = dir_scan(start ? out : ".", keep_first_match, &match);
    out[start] = saved;
    if (scanned == 0 && match.found[0]) {
        memcpy(out + start, match.found, length); // a match differs only in case, so it has the same length
        return 0;
    }
    if (!last || use != PathUse::create) return -1;
    for (size_t i = start; i < end; ++i)
        out[i] = ascii_lower(out[i]);
    return 0;
}

} // namespace

int dos_resolve_path(const char* path, PathUse use, char* out, size_t capacity) {
    const size_t length = strlen(path);
    if (length == 0 || length >= capacity) return -1;
    for (size_t i = 0; i <= length; ++i)
        out[i] = path[i] == '\\' ? '/' : path[i];
    for (size_t start = 0; start < length;) {
        size_t end = start;
        while (end < length && out[end] != '/')
            ++end;
        if (end > start && !is_dot_component(out + start, end - start)) {
            const char saved = out[end];
            out[end] = '\0';
            struct stat st;
            // lstat does not follow links, so a dangling link counts as existing.
            const bool exists = lstat(out, &st) == 0;
            out[end] = saved;
            // After "NEW\" end is below length, so NEW must exist even for create.
            if (!exists && respell_component(out, start, end, end == length, use) != 0) return -1;
        }
        start = end + 1;
    }
    return 0;
}
