// DOS names on a case-sensitive file system: "\\" separates directories like "/", and every component is
// found whatever its case.
#pragma once

#include <cstddef>

enum class PathUse {
    existing, // every component must exist
    create,   // the last component may be new; it is then made lower case
};

// Writes the real name of path into out (capacity bytes). Each component keeps its spelling when it exists as
// typed, otherwise takes the spelling of the entry that matches it regardless of case (the first in byte
// order when several do). Returns 0, or -1 when a component is missing or the name does not fit. Allocates
// nothing, so it may run inside a signal handler.
[[nodiscard]] int dos_resolve_path(const char* path, PathUse use, char* out, size_t capacity);
