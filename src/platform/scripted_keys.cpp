#include "platform/scripted_keys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/bios_keys.h"

namespace {

struct ScriptedKeys {
    bool loaded;
    char* text;    // own copy of GX_KEYS, so a later change of the environment cannot move it
    size_t cursor; // start of the next token
};
ScriptedKeys g_keys;

struct KeyName {
    const char* name;
    int key;
};
constexpr KeyName kKeyNames[] = {
    {"UP", kKeyUp},       {"DOWN", kKeyDown}, {"LEFT", kKeyLeft},   {"RIGHT", kKeyRight},
    {"ENTER", kKeyEnter}, {"ESC", kKeyEsc},   {"SPACE", kKeySpace},
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool name_matches(const char* name, const char* token, size_t length) {
    if (strlen(name) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (ascii_lower(name[i]) != ascii_lower(token[i])) return false;
    return true;
}

// A token of one character is that key, a blank included; otherwise blanks around it are dropped. An empty or
// unknown token is skipped; an unknown one is reported on standard error, which console text never uses.
bool parse_token(const char* token, size_t length, int* key) {
    if (length != 1) {
        while (length && is_blank(*token))
            ++token, --length;
        while (length && is_blank(token[length - 1]))
            --length;
    }
    if (length == 0) return false;
    if (length == 1) {
        *key = static_cast<unsigned char>(token[0]);
        return true;
    }
    for (const KeyName& k : kKeyNames) {
        if (!name_matches(k.name, token, length)) continue;
        *key = k.key;
        return true;
    }
    fprintf(stderr, "gradix: GX_KEYS: unknown key \"%.*s\" skipped\n", static_cast<int>(length), token);
    return false;
}

} // namespace

bool scripted_key_next(int* key) {
    if (!g_keys.loaded) {
        g_keys.loaded = true;
        const char* value = getenv("GX_KEYS");
        g_keys.text = value ? strdup(value) : nullptr;
        g_keys.cursor = 0;
    }
    while (g_keys.text && g_keys.text[g_keys.cursor]) {
        const char* token = g_keys.text + g_keys.cursor;
        const size_t length = strcspn(token, ",");
        g_keys.cursor += length + (token[length] == ',');
        if (parse_token(token, length, key)) return true;
    }
    return false;
}

void scripted_keys_reset() {
    free(g_keys.text);
    g_keys = ScriptedKeys{};
}
