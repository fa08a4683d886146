#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/dos.h"

#ifndef GX_SHARE_DIR
#define GX_SHARE_DIR "/usr/local/share/gradix"
#endif

namespace {
bool exists_as(char* out, size_t size, const char* dir, const char* name) {
    if (std::snprintf(out, size, "%s/%s", dir, name) >= static_cast<int>(size)) return false;
    return access(out, R_OK) == 0;
}
} // namespace

const char* dos_installed_file(const char* name) {
    static char path[PATH_MAX];
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        if (char* slash = std::strrchr(exe, '/')) *slash = '\0';
        if (exists_as(path, sizeof path, exe, name)) return path;
    }
    // A name given in upper case is installed in lower case too.
    char lower[256];
    size_t i = 0;
    for (; name[i] && i + 1 < sizeof lower; ++i)
        lower[i] = static_cast<char>(name[i] >= 'A' && name[i] <= 'Z' ? name[i] + 32 : name[i]);
    lower[i] = '\0';
    if (exists_as(path, sizeof path, GX_SHARE_DIR, name) || exists_as(path, sizeof path, GX_SHARE_DIR, lower))
        return path;
    return nullptr;
}
