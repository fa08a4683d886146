#include "platform/dos.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

void* dos_reserve_block(size_t bytes) {
    // Address space only: pages take memory when first touched, so a large arena costs nothing until used.
    void* block =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void dos_discard_pages(void* start, size_t bytes) {
    // Whole pages go back to the system; the partial pages at either end are cleared instead, so the whole
    // range reads as zeros either way.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(start);
    const uintptr_t end = begin + bytes;
    const uintptr_t firstWhole = (begin + page - 1) & ~(page - 1);
    const uintptr_t lastWhole = end & ~(page - 1);
    if (firstWhole >= lastWhole) {
        memset(start, 0, bytes);
        return;
    }
    memset(start, 0, firstWhole - begin);
    memset(reinterpret_cast<void*>(lastWhole), 0, end - lastWhole);
    madvise(reinterpret_cast<void*>(firstWhole), lastWhole - firstWhole, MADV_DONTNEED);
}

void dos_commit_pages(void* start, size_t bytes) {
    if (bytes == 0) return;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(start) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(start) + bytes;
    // Only a speed-up: a kernel without the advice leaves the pages to their first touch.
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}
