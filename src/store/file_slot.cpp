#include "store/file_slot.h"

#include <cstring>

#include "platform/dos.h"

FileSlot g_slots[kSlotCount];
SlotLosses g_slotLosses;

void slots_reset() {
    for (FileSlot& s : g_slots)
        s = FileSlot{};
}

void slot_losses_reset() {
    g_slotLosses = SlotLosses{};
}

namespace {

bool holds_any(const char* text, const char* chars) {
    return std::strpbrk(text, chars) != nullptr;
}

FileSlot* slot_in_use(int slot) {
    if (slot < 0 || slot >= kSlotCount || g_slots[slot].handle == 0) return nullptr;
    return &g_slots[slot];
}

FileSlot* slot_in_mode(int slot, int mode) {
    FileSlot* s = slot_in_use(slot);
    return s && s->mode == mode ? s : nullptr;
}

// A DOS error is taken as the end of the file.
uint32_t read_in(FileSlot& s, uint8_t* dest) {
    const long got = dos_read(s.handle, dest, s.bufferSize);
    return got > 0 ? static_cast<uint32_t>(got) : 0;
}

// Writes n bytes from the buffer's start; a shortfall is remembered for fs_close and for the command.
uint32_t write_out(FileSlot& s, uint32_t n) {
    const long wrote = dos_write(s.handle, s.buffer, n);
    const uint32_t done = wrote > 0 ? static_cast<uint32_t>(wrote) : 0;
    if (done < n) {
        s.shortWrite = true;
        g_slotLosses.writeLost = true;
    }
    return done;
}

void flush_pending(FileSlot& s) {
    if (s.mode == kWriteMode && s.count > 0) write_out(s, s.count);
}

void rewind_buffer(FileSlot& s) {
    s.current = s.buffer;
    s.pos = 0;
    s.count = 0;
}

int open_handle(const FileSlot& s) {
    if (s.privateFile) return s.mode == kWriteMode ? dos_create_private(s.path) : dos_open_private(s.path);
    return s.mode == kWriteMode ? dos_create_replacing(s.path) : dos_open_read(s.path);
}

// Ends the slot's file: pending bytes go out first; a file written whole takes the place of the one it
// replaces, one that lost bytes (or, when discarding, any) is removed and the old file stays. Returns
// whether everything written reached the file.
bool end_file(FileSlot& s, bool discard) {
    flush_pending(s);
    if (s.mode != kWriteMode || s.privateFile) {
        dos_close(s.handle);
        return !s.shortWrite;
    }
    if (discard || s.shortWrite) {
        dos_discard(s.handle);
        return !s.shortWrite;
    }
    if (dos_commit(s.handle) == 0) return true;
    g_slotLosses.writeLost = true;
    return false;
}

int open_slot(const char* path, void* buffer, uint32_t bufferSize, int32_t recordSize, int mode,
              bool privateFile) {
    int slot = 0;
    while (slot < kSlotCount && g_slots[slot].handle != 0)
        ++slot;
    if (slot == kSlotCount) return -1;
    if (recordSize < 1 || bufferSize < 1 || !buffer) return -1;
    const size_t length = std::strlen(path);
    if (length == 0 || length >= kPathMax) return -1;
    FileSlot s{};
    s.recordSize = recordSize;
    s.mode = mode == kWriteMode ? kWriteMode : kReadMode;
    s.bufferSize = bufferSize;
    s.buffer = static_cast<uint8_t*>(buffer);
    s.privateFile = privateFile;
    std::memcpy(s.path, path, length + 1);
    rewind_buffer(s);
    const int handle = open_handle(s);
    if (handle <= 0) return -1;
    s.handle = handle;
    g_slots[slot] = s;
    return slot;
}

// A count of 0 means one record; more than one record would run past the buffer's extra room.
long record_count(const FileSlot& s, long n) {
    if (n == 0) return s.recordSize;
    return n > 0 && n <= s.recordSize ? n : -1;
}

} // namespace

// A result that would not fit kPathMax becomes the empty path, which fs_open refuses: a cut path could name
// some other, existing file.
const char* build_path(const char* directory, const char* name, const char* extension) {
    static char path[kPathMax];
    char* out = path;
    size_t room = kPathMax;
    auto append = [&](const char* text) {
        const size_t n = std::strlen(text);
        if (n >= room) {
            room = 0;
            return;
        }
        std::memcpy(out, text, n + 1);
        out += n;
        room -= n;
    };
    if (!holds_any(name, "\\/:") && directory[0] != '\0') {
        append(directory);
        if (!is_path_separator(directory[std::strlen(directory) - 1])) append("/");
    }
    append(name);
    if (extension && extension[0] != '\0' && !std::strchr(name, '.')) {
        append(".");
        append(extension);
    }
    if (room == 0) path[0] = '\0';
    return path;
}

int fs_open(const char* path, void* buffer, uint32_t bufferSize, int32_t recordSize, int mode) {
    return open_slot(path, buffer, bufferSize, recordSize, mode, false);
}

int fs_open_private(const char* path, void* buffer, uint32_t bufferSize, int32_t recordSize, int mode) {
    return open_slot(path, buffer, bufferSize, recordSize, mode, true);
}

int fs_reopen(int slot, int mode) {
    FileSlot* s = slot_in_use(slot);
    if (!s) return -1;
    if (!end_file(*s, false)) {
        *s = FileSlot{};
        return -1;
    }
    s->mode = mode == kWriteMode ? kWriteMode : kReadMode;
    rewind_buffer(*s);
    const int handle = open_handle(*s);
    if (handle <= 0) {
        *s = FileSlot{};
        return -1;
    }
    s->handle = handle;
    return slot;
}

int fs_seek(int slot, int64_t offset) {
    FileSlot* s = slot_in_use(slot);
    if (!s) return -1;
    flush_pending(*s);
    rewind_buffer(*s);
    return dos_seek(s->handle, offset) == 0 ? slot : -1;
}

int fs_close(int slot) {
    FileSlot* s = slot_in_use(slot);
    if (!s) return 0;
    const bool whole = end_file(*s, false);
    *s = FileSlot{};
    return whole ? 0 : -1;
}

namespace {

int end_all(bool discard) {
    int any = 0;
    for (FileSlot& s : g_slots) {
        if (s.handle == 0) continue;
        end_file(s, discard);
        s = FileSlot{};
        any = 1;
    }
    return any;
}

} // namespace

int fs_close_all() {
    return end_all(false);
}

int fs_discard_all() {
    return end_all(true);
}

bool fs_take_write_loss() {
    const bool lost = g_slotLosses.writeLost;
    g_slotLosses.writeLost = false;
    return lost;
}

int fs_getc(int slot) {
    FileSlot* s = slot_in_mode(slot, kReadMode);
    if (!s) return -1;
    if (s->count == 0) {
        s->pos = 0;
        s->count = read_in(*s, s->buffer);
        if (s->count == 0) return -1;
    }
    s->current = s->buffer + s->pos;
    ++s->pos;
    --s->count;
    return *s->current;
}

// A last line without a line feed is never handed out, as callers expect every line to be complete.
char* fs_gets(char* dest, int n, int slot) {
    if (n < 2 || !slot_in_mode(slot, kReadMode)) return nullptr;
    int stored = 0;
    while (stored < n - 1) {
        const int c = fs_getc(slot);
        if (c < 0) return nullptr;
        if (c == '\n') break;
        dest[stored++] = static_cast<char>(c);
    }
    dest[stored] = '\0';
    return dest;
}

long fs_read(int slot, long n) {
    FileSlot* s = slot_in_mode(slot, kReadMode);
    if (!s) return 0;
    n = record_count(*s, n);
    if (n < 0) return 0;
    const uint32_t want = static_cast<uint32_t>(n);
    while (s->count < want) {
        if (s->pos > 0 && s->count > 0) std::memmove(s->buffer, s->buffer + s->pos, s->count);
        s->pos = 0;
        const uint32_t got = read_in(*s, s->buffer + s->count);
        if (got == 0) break;
        s->count += got;
    }
    const uint32_t k = s->count < want ? s->count : want;
    s->current = s->buffer + s->pos;
    s->pos += k;
    s->count -= k;
    return k;
}

long fs_write(int slot, long n) {
    FileSlot* s = slot_in_mode(slot, kWriteMode);
    if (!s) return 0;
    n = record_count(*s, n);
    if (n < 0) return 0;
    s->count += static_cast<uint32_t>(n);
    s->pos = s->count;
    bool shortfall = false;
    while (s->count >= s->bufferSize) {
        const uint32_t wrote = write_out(*s, s->bufferSize);
        if (wrote < s->bufferSize) shortfall = true;
        if (wrote == 0) {
            // The disk took nothing: the buffered bytes are dropped, so the buffer never holds more than
            // bufferSize bytes before the caller adds a record. The loss is reported by this result and
            // again by fs_close.
            s->count = 0;
            s->pos = 0;
            break;
        }
        s->count -= wrote;
        std::memmove(s->buffer, s->buffer + wrote, s->count);
        s->pos = s->count;
    }
    s->current = s->buffer + s->pos;
    return shortfall ? -1 : n;
}

uint8_t* fs_current(int slot) {
    FileSlot* s = slot_in_use(slot);
    return s ? s->current : nullptr;
}
