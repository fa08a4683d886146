#include "core/arena.h"

#include <sanitizer/asan_interface.h>

#include "core/console.h"
#include "platform/dos.h"

namespace {

// Address space is reserved once; pages are committed as they are touched, so the size costs nothing until
// used.
constexpr size_t kDefaultArenaBytes = size_t{1} << 30;
// Pages touched above this line are given back after a command, so one large command does not pin memory.
constexpr size_t kKeptBytes = size_t{1} << 20;

struct Arena {
    bool ready;
    uint8_t* base;
    size_t size;
    size_t top;       // always even
    size_t highWater; // highest top since the pages were last given back
    size_t requestedSize;
    size_t markedTo; // bytes from the base whose addressability is kept for AddressSanitizer
};
Arena g_arena;

// Under AddressSanitizer the arena above its top is unaddressable, so a command that reads or writes past the
// blocks it was handed is caught as past any other allocation, also a little beyond the highest block yet
// handed out. Elsewhere these marks compile to nothing.
constexpr size_t kGuardBytes = size_t{64} << 10;

void mark_unused(size_t from, size_t to) {
    if (to > from) ASAN_POISON_MEMORY_REGION(g_arena.base + from, to - from);
}

void mark_addressable(size_t from, size_t to) {
    if (to > from) ASAN_UNPOISON_MEMORY_REGION(g_arena.base + from, to - from);
}

void mark_used(size_t from, size_t to) {
    const size_t guardEnd = to + kGuardBytes < g_arena.size ? to + kGuardBytes : g_arena.size;
    if (guardEnd > g_arena.markedTo) {
        mark_unused(g_arena.markedTo, guardEnd);
        g_arena.markedTo = guardEnd;
    }
    mark_addressable(from, to);
}

// Moves the top, marking what it uncovers or covers.
void move_top(size_t top) {
    if (top < g_arena.top) mark_unused(top, g_arena.top);
    if (top > g_arena.top) mark_used(g_arena.top, top);
    g_arena.top = top;
}

void arena_setup() {
    if (g_arena.ready) return;
    g_arena.ready = true;
    const size_t want = g_arena.requestedSize ? g_arena.requestedSize : kDefaultArenaBytes;
    g_arena.base = static_cast<uint8_t*>(dos_reserve_block(want));
    if (!g_arena.base) {
        con_print("Memory allocation error.\n");
        g_arena.size = 0;
        return;
    }
    g_arena.size = want;
    g_arena.top = 0;
}

} // namespace

void* mem_alloc(size_t n) {
    arena_setup();
    if (g_arena.size - g_arena.top < n) return nullptr;
    size_t top = g_arena.top;
    if (n > 65520) top = (top + 15) & ~size_t{15};
    if (g_arena.size - top < n) return nullptr;
    void* block = g_arena.base + top;
    mark_used(top, top + n);
    top += n;
    top += top & 1;
    g_arena.top = top < g_arena.size ? top : g_arena.size;
    if (g_arena.top > g_arena.highWater) g_arena.highWater = g_arena.top;
    return block;
}

size_t mem_mark() {
    arena_setup();
    return g_arena.top;
}

// A mark may lie above the top: scripts raise the top back over their file buffer after each command.
void mem_release(size_t mark) {
    arena_setup();
    move_top(mark < g_arena.size ? mark : g_arena.size);
    if (g_arena.top > g_arena.highWater) g_arena.highWater = g_arena.top;
}

void mem_reset() {
    arena_setup();
    move_top(0);
    if (g_arena.highWater > kKeptBytes) {
        // Giving the pages back clears the partial pages at the ends of the range, unused as they are.
        mark_addressable(kKeptBytes, g_arena.highWater);
        dos_discard_pages(g_arena.base + kKeptBytes, g_arena.highWater - kKeptBytes);
        mark_unused(kKeptBytes, g_arena.highWater);
        g_arena.highWater = kKeptBytes;
    }
}

uint32_t mem_free_bytes() {
    arena_setup();
    const size_t free = g_arena.size - g_arena.top;
    return free > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(free);
}

void arena_reset(size_t size_bytes) {
    const size_t want = size_bytes ? size_bytes : kDefaultArenaBytes;
    if (g_arena.base && g_arena.size == want) {
        move_top(0);
        return;
    }
    // A reservation of another size is left mapped: blocks handed out before stay addressable.
    g_arena = Arena{};
    g_arena.requestedSize = size_bytes;
}
