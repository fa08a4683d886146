// The memory arena: one block, handed out from the bottom up, emptied after every command.
#pragma once

#include <cstddef>
#include <cstdint>

void* mem_alloc(size_t n); // even-sized steps; blocks above 65520 bytes start on a 16-byte boundary
size_t mem_mark();
void mem_release(size_t mark);
void mem_reset();
uint32_t mem_free_bytes();

// Start-up state: an empty arena of size_bytes (0: the default size); a block of another size is
// reserved anew at the next allocation.
void arena_reset(size_t size_bytes = 0);
