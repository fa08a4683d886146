// Six buffered file slots that hand data out in place, inside the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kSlotCount = 6;
constexpr int kReadMode = 1;
constexpr int kWriteMode = 2;
constexpr int kPathMax = 256;
// The buffer callers give a slot for streaming: one system call per this many bytes. Every call costs
// microseconds on Linux, so 8 KiB buffers spent more time in calls than in the copy itself; 128 KiB per open
// file keeps even six open files under 1 MiB.
constexpr uint32_t kStreamBufferBytes = 128 * 1024;

struct FileSlot {
    int handle;         // 0: the slot is free
    int32_t recordSize; // default count of fs_read / fs_write; extra room beyond bufferSize
    int mode;
    uint32_t bufferSize;
    uint32_t pos;
    uint32_t count;
    uint8_t* buffer;
    uint8_t* current;
    bool shortWrite;  // a flush wrote less than asked since the file was opened
    bool privateFile; // a temporary file: named exactly, the user's alone, never through a symbolic link
    char path[kPathMax];
};
extern FileSlot g_slots[kSlotCount];
void slots_reset(); // forgets every slot without closing (start-up state for tests)

// Whether a write fell short (a full disk) since the dispatcher last looked: the command that lost data
// fails, whatever it made of the result.
struct SlotLosses {
    bool writeLost;
};
extern SlotLosses g_slotLosses;
void slot_losses_reset();

// ":", "/" and "\\" end a directory part of a path.
inline bool is_path_separator(char c) {
    return c == ':' || c == '/' || c == '\\';
}

// Joins directory, name and default extension (nullptr for none) into a static buffer.
const char* build_path(const char* directory, const char* name, const char* extension);

// Write mode replaces the file whole or not at all: the bytes go to a new file beside it, which takes its
// place when fs_close (or fs_reopen) finds every byte written; until then, and after a failure, the old file
// is as it was (dos_create_replacing).
int fs_open(const char* path, void* buffer, uint32_t bufferSize, int32_t recordSize, int mode);
// As fs_open, for the temporary files: the path is taken exactly as named and the file is the user's alone
// (dos_create_private, dos_open_private).
int fs_open_private(const char* path, void* buffer, uint32_t bufferSize, int32_t recordSize, int mode);
[[nodiscard]] int fs_reopen(int slot, int mode);
[[nodiscard]] int fs_seek(int slot, int64_t offset);
int fs_close(int slot); // 0, or -1 when data written to the file was lost (disk full): nothing replaced
int fs_close_all();     // as fs_close for every open slot; 1 when any was open
// After a failed command: every slot is closed and what it was writing thrown away, the old files kept.
int fs_discard_all();
bool fs_take_write_loss(); // whether a write fell short since the last call
int fs_getc(int slot);
char* fs_gets(char* dest, int n, int slot);
long fs_read(int slot, long n);
long fs_write(int slot, long n);
uint8_t* fs_current(int slot); // where the last read's bytes lie, or where the next write's go
