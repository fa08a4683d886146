#include "platform/wildcard.h"

#include <cstring>

#include "platform/ascii.h"

namespace {

// Matches the first patternLength characters of pattern against the whole name. On a mismatch after a "*" the
// star takes one more character and matching resumes: linear backtracking to the last star only, which is
// enough because a later star can absorb anything an earlier one would.
bool match_span(const char* pattern, size_t patternLength, const char* name) {
    size_t p = 0;
    size_t n = 0;
    size_t starP = patternLength; // none yet
    size_t starN = 0;
    while (name[n]) {
        if (p < patternLength && pattern[p] == '*') {
            starP = p++;
            starN = n;
            continue;
        }
        if (p < patternLength && (pattern[p] == '?' || ascii_lower(pattern[p]) == ascii_lower(name[n]))) {
            ++p;
            ++n;
            continue;
        }
        if (starP == patternLength) return false;
        p = starP + 1;
        n = ++starN;
    }
    while (p < patternLength && pattern[p] == '*')
        ++p;
    return p == patternLength;
}

} // namespace

bool dos_wildcard_match(const char* pattern, const char* name) {
    const size_t length = strlen(pattern);
    if (match_span(pattern, length, name)) return true;
    const bool anyExtension = length >= 2 && pattern[length - 2] == '.' && pattern[length - 1] == '*';
    return anyExtension && !strchr(name, '.') && match_span(pattern, length - 2, name);
}
