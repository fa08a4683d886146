// Console output through the system's own formatter.
//
// Conversions: %d %u %o %x %b %s %c with "-", "0", width, ".precision" ("*" for either) and "l"; a plain
// integer conversion reads a 16-bit argument, "l" or an upper-case letter (D U O X B) a 32-bit one. A
// precision on an integer places a decimal point: "%.2d" of 5 prints 0.05.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct FormatArg {
    int64_t number;
    const char* text; // non-null for a string argument
};

inline FormatArg format_arg(const char* s) {
    return FormatArg{0, s ? s : ""};
}
inline FormatArg format_arg(char* s) {
    return FormatArg{0, s ? s : ""};
}
template <class T>
requires std::is_integral_v<T> || std::is_enum_v<T>
inline FormatArg format_arg(T v) {
    return FormatArg{static_cast<int64_t>(v), nullptr};
}

// Receives each piece of formatted text; the text is not terminated.
using FormatSink = void (*)(void* context, const char* text, size_t length);

int format_core(FormatSink sink, void* context, const char* format, const FormatArg* args, size_t count);
void num_to_text(uint32_t value, char* dest, int base); // negative base: signed

// Whether console text goes out at all (the -R option turns it off).
struct ConsoleState {
    bool outputEnabled;
};
extern ConsoleState g_console;
void console_reset(); // output on

int con_print_args(const char* format, const FormatArg* args, size_t count);
int buf_print_args(char* dest, size_t size, const char* format, const FormatArg* args, size_t count);

template <class... A> int con_print(const char* format, const A&... a) {
    const FormatArg args[] = {format_arg(a)..., FormatArg{0, nullptr}};
    return con_print_args(format, args, sizeof...(A));
}
// Writes from the start of dest, terminated after every piece; text beyond size - 1 bytes is dropped.
template <class... A> int buf_print(char* dest, size_t size, const char* format, const A&... a) {
    const FormatArg args[] = {format_arg(a)..., FormatArg{0, nullptr}};
    return buf_print_args(dest, size, format, args, sizeof...(A));
}

// Sends console text to another sink (nullptr: back to standard output), so tests can read what was printed.
void console_redirect_for_tests(FormatSink sink, void* context);
