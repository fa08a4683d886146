#include "core/console.h"

#include <cstring>

#include "platform/dos.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

struct ArgCursor {
    const FormatArg* args;
    size_t count;
    size_t next;
    // A missing argument reads as 0 or as an empty string, so a short list can never read past its end.
    FormatArg take() { return next < count ? args[next++] : FormatArg{0, nullptr}; }
};

// The width of an integer conversion decides how much of the argument is read.
uint32_t integer_bits(const FormatArg& a, bool wide, bool isSigned) {
    const uint32_t raw = static_cast<uint32_t>(a.number);
    if (wide) return raw;
    return isSigned ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(raw))) : (raw & 0xFFFF);
}

int conversion_base(char c) {
    switch (c) {
    case 'd':
    case 'D':
        return -10;
    case 'u':
    case 'U':
        return 10;
    case 'o':
    case 'O':
        return 8;
    case 'x':
    case 'X':
        return 16;
    case 'b':
    case 'B':
        return 2;
    default:
        return 0;
    }
}

// Shows an integer as a fixed-point number with p decimals.
void insert_point(char* text, int precision) {
    char* digits = text[0] == '-' ? text + 1 : text;
    size_t count = std::strlen(digits);
    const size_t p = static_cast<size_t>(precision);
    if (p > 0 && count <= p) {
        const size_t pad = p + 1 - count;
        std::memmove(digits + pad, digits, count + 1);
        std::memset(digits, '0', pad);
        count += pad;
    }
    std::memmove(digits + count - p + 1, digits + count - p, p + 1);
    digits[count - p] = '.';
}

int read_count(const char*& f, ArgCursor& args) {
    if (*f == '*') {
        ++f;
        return static_cast<int16_t>(args.take().number);
    }
    int v = 0;
    while (*f >= '0' && *f <= '9') {
        if (v < 10000) v = v * 10 + (*f - '0');
        ++f;
    }
    return v;
}

void emit_pad(FormatSink sink, void* ctx, char pad, int times) {
    for (int i = 0; i < times; ++i)
        sink(ctx, &pad, 1);
}

} // namespace

void num_to_text(uint32_t value, char* dest, int base) {
    char tmp[34];
    int n = 0;
    uint32_t magnitude = value;
    const bool negative = base < 0 && static_cast<int32_t>(value) < 0;
    if (base < 0) base = -base;
    if (negative) magnitude = 0u - value;
    do {
        tmp[n++] = kDigits[magnitude % static_cast<uint32_t>(base)];
        magnitude /= static_cast<uint32_t>(base);
    } while (magnitude != 0);
    if (negative) *dest++ = '-';
    while (n > 0)
        *dest++ = tmp[--n];
    *dest = '\0';
}

int format_core(FormatSink sink, void* ctx, const char* format, const FormatArg* argv, size_t argc) {
    ArgCursor args{argv, argc, 0};
    const char* f = format;
    while (*f) {
        const char* run = f;
        while (*f && *f != '%')
            ++f;
        if (f > run) sink(ctx, run, static_cast<size_t>(f - run));
        if (!*f) break;
        ++f;
        bool left = false;
        char pad = ' ';
        if (*f == '-') left = true, ++f;
        if (*f == '0') pad = '0', ++f;
        int width = read_count(f, args);
        // A negative width from "*" left-justifies, as the C library does.
        if (width < 0) left = true, width = -width;
        bool point = false;
        int precision = 0;
        if (*f == '.') {
            ++f;
            precision = read_count(f, args);
            point = precision >= 0; // a negative precision is as if none were given
            if (precision < 0) precision = 0;
            if (precision > 20) precision = 20;
        }
        bool wide = false;
        if (*f == 'l' || *f == 'L') wide = true, ++f;
        const char conv = *f;
        if (!conv) break;
        ++f;

        char number[72];
        const char* text = number;
        size_t n = 0;
        const int base = conversion_base(conv);
        if (base != 0) {
            const bool upper = conv >= 'A' && conv <= 'Z';
            num_to_text(integer_bits(args.take(), wide || upper, base < 0), number, base);
            if (point) insert_point(number, precision);
            n = std::strlen(number);
        } else if (conv == 's') {
            text = args.take().text;
            if (!text) text = "";
            n = std::strlen(text);
            if (point && static_cast<size_t>(precision) < n) n = static_cast<size_t>(precision);
        } else if (conv == 'c') {
            number[0] = static_cast<char>(args.take().number);
            n = 1;
        } else {
            number[0] = conv;
            n = 1;
        }
        if (left) pad = ' ';
        long w = width;
        long len = static_cast<long>(n);
        if (!left && len < w) {
            if (base != 0 && text[0] == '-' && pad == '0') {
                sink(ctx, text, 1);
                ++text, --n, --w, --len;
            }
            emit_pad(sink, ctx, pad, static_cast<int>(w - len));
        }
        if (n > 0) sink(ctx, text, n);
        if (left && len < w) emit_pad(sink, ctx, ' ', static_cast<int>(w - len));
    }
    return 0;
}

namespace {
void console_sink(void*, const char* text, size_t length) {
    dos_write(kStdoutHandle, text, length);
}

// The text written so far and the room left for more, the terminator's byte not counted.
struct BufferText {
    char* end;
    size_t room;
};

// Text beyond the room is dropped: a buffer is never written past its size.
void buffer_sink(void* ctx, const char* text, size_t length) {
    BufferText& b = *static_cast<BufferText*>(ctx);
    const size_t n = length < b.room ? length : b.room;
    std::memcpy(b.end, text, n);
    b.end += n;
    b.room -= n;
    *b.end = '\0';
}

// Where console text goes: standard output, or a test's sink. Not part of the console's start-up state, since
// a test redirects it before its records are reset.
struct ConsoleSink {
    FormatSink sink;
    void* context;
};
ConsoleSink g_sink{console_sink, nullptr};

} // namespace

ConsoleState g_console{true};

void console_reset() {
    g_console = ConsoleState{true};
}

int con_print_args(const char* format, const FormatArg* args, size_t count) {
    if (!g_console.outputEnabled) return 0;
    return format_core(g_sink.sink, g_sink.context, format, args, count);
}

int buf_print_args(char* dest, size_t size, const char* format, const FormatArg* args, size_t count) {
    if (size == 0) return 0;
    BufferText b{dest, size - 1};
    *dest = '\0';
    return format_core(buffer_sink, &b, format, args, count);
}

void console_redirect_for_tests(FormatSink sink, void* context) {
    g_sink = ConsoleSink{sink ? sink : console_sink, context};
}
