// Shared by every command handler: the argument record, the handler signature and the result codes.
#pragma once

#include <cstdint>

struct CommandArg {
    char* text;  // upper-cased token, or a substituted value
    float value; // its leading decimal number, 0 when it has none
    // The token as the user typed it, before upper-casing (a substituted value as it was substituted), for
    // the commands that hand words to a case-sensitive system: programs, shells, the temporary directory.
    const char* typed = nullptr;
    bool substituted = false; // text is a substituted value, not words the user typed
};

// The typed form of an argument; the upper-cased text where none was recorded.
inline const char* arg_typed(const CommandArg& arg) {
    return arg.typed ? arg.typed : arg.text;
}

constexpr int kMaxArgs = 10;

// argc counts the command word, so it is at least 1.
using CommandHandler = int (*)(int argc, CommandArg* argv);

enum ResultCode : int {
    kOk = 0,
    kErrAssert = 1,
    kErrMemory = 2,
    kErrFileIo = 3,
    kErrEof = 4,
    kErrLzw = 5,
    kErrFormat = 6,
    kErrEmpty = 7,
    kErrPending = 8,
    kErrParam = 9,
    kErrNotFound = 10,
    // Not a failure of the command's own: Ctrl-C stopped it. The dispatcher reports it as "Interrupted.".
    kErrInterrupted = 11,
};

enum WarningCode : int {
    kWarnArgsIgnored = 1,
    kWarnFilesClosed = 2,
    kWarnInfoLoss = 3,
};

void warn(int n);
void show_progress(long line);
// 1-based position of the first keyword that begins with text; keywords end with an empty entry.
int keyword_index(const char* text, const char* const* keywords);
// True when name begins with the whole of word (the prefix rule of every table lookup).
bool name_begins_with(const char* name, const char* word);

// The decimal number at the start of text: blanks, a sign, digits, a point, an exponent; 0 when there is
// none. Unlike strtof it reads no hexadecimal, INF or NAN, so a word such as INFO has the value 0.
float leading_number(const char* text);

// An argument's value truncated toward zero, saturated to the 32-bit range (NaN gives 0), so that a huge
// or absurd number is refused by the caller's range check instead of converting with undefined results.
int32_t arg_integer(float value);

// n times the decimal number at the start of text (the number leading_number reads), truncated toward zero
// and worked out from its digits, so that 10 x 0.9 is 9 as the user reckons it: the single-precision value
// of 0.9 lies just below it. A negative number or none gives 0; a product above UINT32_MAX gives UINT32_MAX.
uint32_t decimal_times(const char* text, uint32_t n);
