// Directories for files of the user alone: the temporary directories this process holds, and any other
// directory that is the user's own and that nobody else may write. Everything here allocates nothing, so
// the end of the program may run it from a signal handler.
#pragma once

#include <climits>

struct PrivateDir {
    int fd;        // the directory
    bool borrowed; // a held temporary directory's descriptor, which stays open
    char name[NAME_MAX + 1];
};

// Opens the directory of path's last component, exactly as named ("\\" separating directories, no case
// folding), and puts that component in out->name. A directory the process holds for its temporary files is
// found by its path text and used through the descriptor held since it was taken, so a directory renamed or
// replaced meanwhile is never used in its place. Returns 0, or -1 when the path names no file, the directory
// cannot be opened, or it is not the user's alone.
[[nodiscard]] int private_dir_open(const char* path, PrivateDir* out);
void private_dir_close(const PrivateDir& dir);

// Makes name in the directory for the user alone (mode 0600), never through a symbolic link. An existing
// file is replaced only when it is the user's own plain file with no other name. Returns a descriptor open
// for writing, or -1.
int private_create_at(int dirFd, const char* name);
// Opens name in the directory for reading when it is the user's own plain file, not a link: descriptor or -1.
int private_open_at(int dirFd, const char* name);

// Letters and digits from the kernel's randomness, for names that no other process can guess: kRandomLetters
// of them and a terminator.
constexpr int kRandomLetters = 6;
void random_letters(char* out);
