// DOS and BIOS services the system needs, provided on POSIX.
//
// Handles are small positive integers (0 is never a valid handle, and a file never gets a standard handle).
// Path names follow DOS habits: case-insensitive lookup of every component, "\\" as a separator, new files
// created with a lower-case last component. An existing file whose name matches regardless of case is used in
// place and keeps its name.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- files ----
// Truncates or creates a file for writing (mode 0644, less the umask). Handle or -1.
int dos_create(const char* path);
// Files of the user alone (the temporary files), named exactly: no case folding, "\\" separating
// directories. The directory must be one this process holds for its temporary files (dos_temp_claim), found
// by its path text, or one that the user owns and nobody else may write. A file is never reached through a
// symbolic link, and only the user's own plain file is used.
//   dos_create_private: a new file, mode 0600; an old one is replaced only when it is the user's own with no
//   other name. dos_open_private: for reading. dos_delete_private: 0 or -1, safe in a signal handler.
int dos_create_private(const char* path);
int dos_open_private(const char* path);
int dos_delete_private(const char* path);
// A file written whole or not at all (the saves): the bytes go to a new file beside it, which takes its
// place only at dos_commit. An existing file keeps its name (found regardless of case), its permission bits
// and, where the user may give it away, its owner; a link to it stays a link. A device or a pipe is written
// directly, and so is a file whose directory takes no new file. Handle or -1 (also for a file that may not
// be written).
int dos_create_replacing(const char* path);
// Closes the handle and puts the new file in the old one's place: 0, or -1 with the new file removed and
// the old one as it was. For any other handle, as dos_close.
[[nodiscard]] int dos_commit(int handle);
void dos_discard(int handle); // closes and removes the new file; the old one stays as it was
void dos_discard_all();       // every replacement not yet committed, as dos_discard; safe in a signal handler
int dos_open_read(const char* path); // handle or -1 (also for a directory)
// Bytes read: fewer than count only at the end of the file, 0 at the end or on an error.
long dos_read(int handle, void* buf, size_t count);
long dos_write(int handle, const void* buf, size_t count); // bytes written; fewer means the disk is full
[[nodiscard]] int dos_seek(int handle, int64_t offset);    // from the start of the file; 0 or -1
void dos_close(int handle);                                // the standard handles stay open
int dos_delete(const char* path);                          // 0 or -1; safe inside a signal handler
int64_t dos_file_size(int handle);                         // -1 when unknown (not a plain file)
// dos_read and dos_write at an offset from the start of the file, for threads that share one handle: the file
// position is neither used nor moved.
long dos_read_at(int handle, void* buf, size_t count, int64_t offset);
long dos_write_at(int handle, const void* buf, size_t count, int64_t offset);
int64_t dos_tell(int handle);                 // the file position; -1 when unknown
int dos_truncate(int handle, int64_t length); // 0 or -1
// Whether an open file may be trusted as the user's own: owned by the user or the system (root), and
// writable by nobody else.
bool dos_file_trusted(int handle);

// The handle of standard output. Writes to it are buffered (64 KB) until dos_flush_stdout, the next line
// input or key read, a child program, or the end of the process.
constexpr int kStdoutHandle = 1;
void dos_flush_stdout();

// ---- directory search ----
// A pattern is a directory part followed by a DOS wildcard name ("*", "?"), matched without regard to case;
// "*.*" matches every name. Only plain files and directories are found, directories (with "." and "..") only
// when directoriesToo; other names beginning with "." are hidden. Entries come sorted by name regardless of
// case, "." and ".." first.
struct DosFindRecord {
    uint8_t attributes; // kDosAttrDirectory for a directory
    uint32_t size;      // 4 GB and more read as 0xFFFFFFFF
    char name[256];
    void* search; // private to the platform
};
constexpr uint8_t kDosAttrDirectory = 0x10;
// A search that ran out has released itself; end one left unfinished before the record is used again.
int dos_find_first(const char* pattern, bool directoriesToo, DosFindRecord* rec); // 0 found, -1 none
int dos_find_next(DosFindRecord* rec);                                            // 0 found, -1 none
void dos_find_end(DosFindRecord* rec); // releases the search; safe to call twice

// ---- temporary files ----
// Takes a directory for this process's temporary files in dir (exactly as named; "" is the current
// directory). dir itself is used when the user owns it and nobody else may write it; otherwise the user's
// own subdirectory "gradix-<user number>" in it (mode 0700, made when missing; one that another user owns is
// not used). The process that holds that directory owns the names shared by the instances there
// (dos_temp_shared); a process that finds them held gets a new directory of its own inside, which no other
// process can have and which is removed when it is released. Directories of that kind left by processes
// that are gone are removed. Returns a handle, or kTempUnusable when no file can be made there (missing,
// not a directory, not writable).
constexpr int kTempUnusable = -1;
int dos_temp_claim(const char* dir);
bool dos_temp_shared(int temp);
// The directory's path for building file paths: "" for the current directory, else without a closing "/".
const char* dos_temp_path(int temp);
// Lets the directory go; a directory of the process's own is removed with its files. Safe in a signal
// handler.
void dos_temp_release(int temp);
// Moves a file of one held directory into another (copying across file systems): 0, also when there is no
// such file, or -1 with the file left where it was.
int dos_temp_move(int from, int to, const char* name);
// Bytes that the user may still write in the file system of directory ("" the current one); -1 when unknown.
int64_t dos_free_space(const char* directory);

// ---- environment ----
const char* dos_getenv(const char* name); // exact name; nullptr when unset
int dos_setenv(const char* name, const char* value);
const char* dos_current_directory(); // the absolute path, for messages

// ---- buffered line input ----
// Reads one line of at most capacity-1 characters (the carriage return ends it) into buf, terminated.
// Returns the count, or -1 at the end of input. A longer line is cut and *truncated set.
// At a terminal the line is edited with readline; the prompt that the caller printed last stays in front of
// it, and Enter leaves the cursor on the line (the caller prints the line end). Otherwise one line is read
// from standard input without echo, its "\n" (and a "\r" before it) dropped.
int dos_read_line(char* buf, int capacity, bool* truncated);
// Offers names to complete while a line is edited at a terminal.
using CompletionSource = const char* (*)(int index); // nullptr after the last name
void dos_set_command_completion(CompletionSource source);

// ---- memory ----
// One large block for the memory arena: address space reserved, pages committed on first touch.
void* dos_reserve_block(size_t bytes);             // nullptr when refused
void dos_discard_pages(void* start, size_t bytes); // gives touched pages back; contents read as zeros
// Commits the pages of a range of the block now, their contents unchanged: a page's first touch costs the
// same here, but without a fault for each, and threads committing ranges of their own do not wait for each
// other as they would touching pages all over the block.
void dos_commit_pages(void* start, size_t bytes);

// ---- child programs ----
// Runs program (searched along PATH unless it holds a "/" or "\\", found regardless of case) with argv
// (argv[0] its own name, nullptr-ended) and waits. Returns the exit code (128 plus the signal number for a
// child ended by a signal), or -errno when it cannot be started.
int dos_spawn(const char* program, const char* const* argv);

// ---- BIOS keyboard (interrupt 16h) ----
// The real keyboard is the controlling terminal, used when standard input is a terminal. Keys scripted in
// GX_KEYS come first; they are pressed only by bios_read_key and are never reported as waiting.
bool bios_key_waiting();
// ASCII code, or the negated scan code of an extended key (-72 up, -75 left, -77 right, -80 down, ...).
// ESC at once when no scripted key is left and there is no terminal.
int bios_read_key();
// Start-up state: GX_KEYS is read again at the next key, the terminal looked for again.
void keyboard_reset();

// Gives the processor away for a moment while a loop polls the keyboard or the clock.
void dos_idle();

// ---- BIOS timer (0040:006C) ----
uint32_t bios_ticks(); // 1193182 / 65536 ticks a second since the program started

// ---- Ctrl-C ----
// Ctrl-C does not end the program: it leaves a request that the running command stop, which long operations
// look at (the plane streams at every line) and which the dispatcher takes after the command. A second
// Ctrl-C while one is pending, or right after one was taken with no key typed since, ends the program as
// SIGTERM does. While a request is pending a key is waiting and every key reads as ESC, so waits end.
bool dos_break_pending();
bool dos_break_take(); // whether one was pending; it is taken

// ---- process ----
// Installs the handlers for interrupt (Ctrl-C, above), termination and hang-up signals: on_end runs before
// such a signal ends the process (with status 128 plus the signal number). The terminal gets its own mode
// back in every case.
void platform_init(void (*on_end)());
bool platform_stdin_is_terminal();

// ---- installation ----
// The path of a data file installed with the program (beside the binary in a build, else the share
// directory beside the binary's bin directory, else the configured one), or nullptr when there is none.
const char* dos_installed_file(const char* name);
