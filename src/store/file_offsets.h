// Where a file slot stands, for work that goes past the slot at offsets of its own (worker threads sharing
// the slot's handle).
#pragma once

#include <cstdint>

// The offset of the next byte the slot hands out (read mode) or takes (write mode, counting the bytes still
// in its buffer); -1 for a slot not in use or a position that cannot be had.
int64_t fs_tell(int slot);
// The bytes of the slot's file, -1 when unknown.
int64_t fs_size(int slot);
// For bytes lost past the slot: its file is as if a flush of its own had fallen short (fs_close then fails
// and a replacing file does not take the old one's place), and the command hears of the loss.
void fs_mark_lost(int slot);
// Cuts a write slot's file after `bytes`, for writes past the slot that went beyond where they should have
// stopped. 0 or -1.
int fs_cut(int slot, int64_t bytes);
