// Letter case as DOS sees it: only the letters A to Z have another case; bytes of 128 and above are compared
// as they are, since a name's character set is unknown.
#pragma once

inline char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool ascii_equal_ignoring_case(const char* a, const char* b) {
    for (; *a && ascii_lower(*a) == ascii_lower(*b); ++a, ++b) {
    }
    return *a == *b;
}
