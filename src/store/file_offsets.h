// Where a file slot stands, for work that goes past the slot at offsets of its own (worker threads sharing
// the slot's handle).
#pragma once

#include <cstdint>

// The offset of the next byte the slot hands out (read mode) or takes (write mode, counting the bytes still
// in its buffer); -1 for a slot not in use or a position that cannot be had.
int64_t fs_tell(int slot);
// The bytes of the slot's file, -1 when unknown.
int64_t fs_size(int slot);
