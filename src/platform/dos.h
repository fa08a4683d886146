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
// As dos_create, for files of the user alone (the temporary plane files): mode 0600, never through a symbolic
// link, and an existing file is reused only when it is the user's own plain file with no other name.
int dos_create_private(const char* path);
int dos_open_read(const char* path); // handle or -1 (also for a directory)
// Bytes read: fewer than count only at the end of the file, 0 at the end or on an error.
long dos_read(int handle, void* buf, size_t count);
long dos_write(int handle, const void* buf, size_t count); // bytes written; fewer means the disk is full
[[nodiscard]] int dos_seek(int handle, int64_t offset);    // from the start of the file; 0 or -1
void dos_close(int handle);                                // the standard handles stay open
int dos_delete(const char* path);                          // 0 or -1; safe inside a signal handler
int64_t dos_file_size(int handle);                         // -1 when unknown (not a plain file)

// The handle of standard output. Writes to it are buffered (64 KB) until dos_flush_stdout, the next line
// input or key read, a child program, or the end of the process.
constexpr int kStdoutHandle = 1;
void dos_flush_stdout();

// ---- directory search ----
// A pattern is a directory part followed by a DOS wildcard name ("*", "?"), matched without regard to case;
// "*.*" matches every name. Only plain files and directories are found, directories (with "." and "..") only
// when directoriesToo. Entries come sorted by name regardless of case, "." and ".." first.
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

// ---- other processes ----
// Takes the exclusive lock of the lock file at path, created mode 0600 when missing and never through a
// symbolic link. Returns a handle that holds it until dos_unlock or the end of the process; kLockHeld when
// another process holds it or the file is not ours to use; kLockNoDirectory when its directory does not
// exist.
constexpr int kLockHeld = -1;
constexpr int kLockNoDirectory = -2;
int dos_try_lock(const char* path);
// Removes the lock file, then lets it go; safe in a signal handler.
void dos_unlock(int handle, const char* path);
uint32_t dos_process_id();

// ---- environment ----
const char* dos_getenv(const char* name); // exact name; nullptr when unset
int dos_setenv(const char* name, const char* value);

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
