#include "platform/dos.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

const char* dos_getenv(const char* name) {
    return getenv(name);
}

// A value set here is inherited by every later child program.
int dos_setenv(const char* name, const char* value) {
    return setenv(name, value, 1) == 0 ? 0 : -1;
}

const char* dos_current_directory() {
    static char path[PATH_MAX];
    return getcwd(path, sizeof path) ? path : ".";
}
