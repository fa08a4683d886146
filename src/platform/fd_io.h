// Whole reads and writes on POSIX descriptors, shared by the file services, standard output and the terminal.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes all count bytes, going on after partial writes and interruptions; returns the bytes written, fewer
// only when the disk is full or an error occurs.
long fd_write_all(int fd, const void* buf, size_t count);
// Reads until count bytes or the end of the file; an error ends the read like the end of the file.
long fd_read_full(int fd, void* buf, size_t count);
// The same at an offset from the start of the file, which neither uses nor moves the file position.
long fd_pwrite_all(int fd, const void* buf, size_t count, int64_t offset);
long fd_pread_full(int fd, void* buf, size_t count, int64_t offset);
// Moves a new descriptor above the standard ones, so a handle can never be taken for standard output even
// when the process was started with 0, 1 or 2 closed. Returns the handle, or -1 (the descriptor is then
// closed).
int fd_adopt(int fd);
