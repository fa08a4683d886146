#include "platform/tty_keys.h"

#include <cstring>

#include "platform/bios_keys.h"
#include "platform/tty.h"

namespace {

constexpr int kTerminalBackspace = 127; // what most terminals send for the backspace key

// How long the rest of an escape sequence may take to follow its ESC: longer than any terminal needs, too
// short for a person to type ESC and another key.
constexpr int kSequenceGapMs = 50;
constexpr size_t kMaxSequence = 8;

struct EscapeKey {
    const char* sequence; // after the ESC
    int key;              // minus the BIOS scan code
};
constexpr EscapeKey kEscapeKeys[] = {
    {"[A", kKeyUp},       {"[B", kKeyDown},      {"[C", kKeyRight},    {"[D", kKeyLeft},
    {"OA", kKeyUp},       {"OB", kKeyDown},      {"OC", kKeyRight},    {"OD", kKeyLeft},
    {"[H", kKeyHome},     {"[F", kKeyEnd},       {"OH", kKeyHome},     {"OF", kKeyEnd},
    {"[1~", kKeyHome},    {"[4~", kKeyEnd},      {"[7~", kKeyHome},    {"[8~", kKeyEnd},
    {"[5~", kKeyPageUp},  {"[6~", kKeyPageDown}, {"[2~", kKeyInsert},  {"[3~", kKeyDelete},
    {"OP", kKeyF1},       {"OQ", kKeyF1 - 1},    {"OR", kKeyF1 - 2},   {"OS", kKeyF1 - 3},
    {"[15~", kKeyF1 - 4}, {"[17~", kKeyF1 - 5},  {"[18~", kKeyF1 - 6}, {"[19~", kKeyF1 - 7},
    {"[20~", kKeyF1 - 8}, {"[21~", kKeyF1 - 9},
};

// Reads what follows an ESC: "[" and parameters up to a final byte, or "O" and one byte. Returns the length
// read, 0 when nothing followed in time (a lone ESC).
size_t read_sequence(char (&sequence)[kMaxSequence + 1]) {
    size_t length = 0;
    while (length < kMaxSequence && tty_byte_waiting(kSequenceGapMs)) {
        const int c = tty_read_byte();
        if (c < 0) break;
        sequence[length++] = static_cast<char>(c);
        const bool introducer = length == 1 && (c == '[' || c == 'O');
        const bool csiParameter = length > 1 && sequence[0] == '[' && c >= 0x20 && c < 0x40;
        if (!introducer && !csiParameter) break;
    }
    sequence[length] = '\0';
    return length;
}

} // namespace

int tty_read_key() {
    const int c = tty_read_byte();
    if (c < 0) return kKeyEsc;
    if (c == kTerminalBackspace) return kKeyBackspace;
    if (c != kKeyEsc) return c;
    char sequence[kMaxSequence + 1];
    if (read_sequence(sequence) == 0) return kKeyEsc;
    for (const EscapeKey& k : kEscapeKeys)
        if (strcmp(sequence, k.sequence) == 0) return k.key;
    // A key we do not know (or ESC and another key at once) is taken as ESC, which ends any wait.
    return kKeyEsc;
}
