#include "store/file_offsets.h"

#include "platform/dos.h"
#include "store/file_slot.h"

namespace {

const FileSlot* in_use(int slot) {
    return slot >= 0 && slot < kSlotCount && g_slots[slot].handle != 0 ? &g_slots[slot] : nullptr;
}

} // namespace

// Reading, the buffer holds count bytes beyond what was handed out; writing, count bytes not yet written.
int64_t fs_tell(int slot) {
    const FileSlot* s = in_use(slot);
    if (!s) return -1;
    const int64_t at = dos_tell(s->handle);
    if (at < 0) return -1;
    return s->mode == kWriteMode ? at + s->count : at - s->count;
}

int64_t fs_size(int slot) {
    const FileSlot* s = in_use(slot);
    return s ? dos_file_size(s->handle) : -1;
}

void fs_mark_lost(int slot) {
    if (!in_use(slot)) return;
    g_slots[slot].shortWrite = true;
    g_slotLosses.writeLost = true;
}

int fs_cut(int slot, int64_t bytes) {
    const FileSlot* s = in_use(slot);
    return s && s->mode == kWriteMode ? dos_truncate(s->handle, bytes) : -1;
}
