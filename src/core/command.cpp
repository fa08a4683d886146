#include "core/command.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "platform/dos.h"

namespace {

constexpr const char* kWarningTexts[] = {
    nullptr,
    "Command arguments ignored",
    "Open files were closed",
    "Probable information loss",
};

} // namespace

float leading_number(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (*p == '.') ++p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p == digits || (p == digits + 1 && *digits == '.')) return 0.0f;
    if (*p == 'E' || *p == 'e') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9')
                ++e;
            p = e;
        }
    }
    char number[128];
    const size_t n = static_cast<size_t>(p - start) < sizeof number - 1 ? static_cast<size_t>(p - start)
                                                                        : sizeof number - 1;
    std::memcpy(number, start, n);
    number[n] = '\0';
    return std::strtof(number, nullptr);
}

// The digits go into a 64-bit integer, of which 18 decimal digits always fit; later digits are dropped,
// which changes a product only where it lies within n / 10^18 above a whole number. The product of that
// integer and n needs up to 92 bits, so it is worked out in 128.
uint32_t decimal_times(const char* text, uint32_t n) {
    constexpr int kDigitsKept = 18;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    if (*p == '-') return 0;
    if (*p == '+') ++p;
    uint64_t digits = 0;
    int kept = 0, exponent = 0;
    bool any = false;
    for (bool fraction = false;; ++p) {
        if (*p == '.' && !fraction) {
            fraction = true;
            continue;
        }
        if (*p < '0' || *p > '9') break;
        any = true;
        if ((kept > 0 || *p != '0') && kept < kDigitsKept) {
            digits = digits * 10 + static_cast<uint64_t>(*p - '0');
            ++kept;
            if (fraction) --exponent;
        } else if (kept == kDigitsKept && !fraction) {
            ++exponent; // a dropped digit of the whole part
        } else if (kept == 0 && fraction) {
            --exponent; // a leading zero of the fraction
        }
    }
    if (!any) return 0;
    if (*p == 'E' || *p == 'e') {
        const char* e = p + 1;
        const bool negative = *e == '-';
        if (*e == '+' || *e == '-') ++e;
        int value = 0;
        for (; *e >= '0' && *e <= '9'; ++e)
            value = value < 10000 ? value * 10 + (*e - '0') : value;
        exponent += negative ? -value : value;
    }
    unsigned __int128 product = static_cast<unsigned __int128>(digits) * n;
    for (; exponent > 0 && product != 0 && product <= UINT32_MAX; --exponent)
        product *= 10;
    for (; exponent < 0 && product != 0; ++exponent)
        product /= 10;
    return product > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(product);
}

bool name_begins_with(const char* name, const char* word) {
    const size_t n = std::strlen(word);
    return std::strncmp(name, word, n) == 0;
}

void warn(int n) {
    if (n >= 1 && n <= 3) {
        con_print("Warning: %s.\r\n", kWarningTexts[n]);
        return;
    }
    con_print("** W %d **\r\n", n);
}

// The counter is sent at once, so a long command shows that it is working. It is printed as a 32-bit unsigned
// number: lines go up to 65535, past the 16-bit signed range.
void show_progress(long line) {
    if ((line & 7) != 7) return;
    con_print("\rLine%5lu", line + 1);
    dos_flush_stdout();
}

int keyword_index(const char* text, const char* const* keywords) {
    for (int i = 0; keywords[i] && keywords[i][0]; ++i)
        if (name_begins_with(keywords[i], text)) return i + 1;
    return 0;
}

int32_t arg_integer(float value) {
    if (std::isnan(value)) return 0;
    const double t = std::trunc(static_cast<double>(value));
    if (t < -2147483648.0) return INT32_MIN;
    if (t > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(t);
}
