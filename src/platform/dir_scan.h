// Walks the names of one directory without allocating memory, so that path lookups stay safe to run from a
// signal handler (the temporary files are deleted there when the program is interrupted).
#pragma once

// Called for every entry except "." and ".."; returns false to stop the walk.
using DirVisitor = bool (*)(void* context, const char* name);

// 0 when the directory could be read (whatever the visitor did), -1 when it cannot be opened.
int dir_scan(const char* directory, DirVisitor visit, void* context);
// As dir_scan, for a directory named relative to the directory open as dirFd ("." for that one itself).
int dir_scan_at(int dirFd, const char* directory, DirVisitor visit, void* context);
