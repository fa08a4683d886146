// DOS wildcard names: "*" stands for any run of characters, "?" for one, letters match in either case.
#pragma once

// A pattern ending in ".*" also matches names without an extension, as DOS does: "*.*" is every name and
// "CAT.*" finds CAT as well as CAT.GIF.
bool dos_wildcard_match(const char* pattern, const char* name);
