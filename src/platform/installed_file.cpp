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

// The directory of the running program; empty when the system does not say.
void program_dir(char (&dir)[PATH_MAX]) {
    const ssize_t n = readlink("/proc/self/exe", dir, sizeof dir - 1);
    dir[n > 0 ? n : 0] = '\0';
    if (char* slash = std::strrchr(dir, '/')) *slash = '\0';
}

} // namespace

// Where to look, in order: beside the program (a build), the share directory beside its bin directory (an
// installation wherever its prefix now is), then the share directory of the prefix it was configured for.
// A name given in upper case is installed in lower case too.
const char* dos_installed_file(const char* name) {
    static char path[PATH_MAX];
    char lower[256];
    size_t i = 0;
    for (; name[i] && i + 1 < sizeof lower; ++i)
        lower[i] = static_cast<char>(name[i] >= 'A' && name[i] <= 'Z' ? name[i] + 32 : name[i]);
    lower[i] = '\0';
    char exe[PATH_MAX];
    program_dir(exe);
    char share[PATH_MAX];
    if (!exe[0] ||
        std::snprintf(share, sizeof share, "%s/../share/gradix", exe) >= static_cast<int>(sizeof share))
        share[0] = '\0';
    const char* const dirs[] = {exe, share, GX_SHARE_DIR};
    for (const char* dir : dirs) {
        if (!dir[0]) continue;
        if (exists_as(path, sizeof path, dir, name) || exists_as(path, sizeof path, dir, lower)) return path;
    }
    return nullptr;
}
