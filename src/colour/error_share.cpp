#include "colour/error_share.h"

namespace {

// Every division truncates toward zero (as C++ integer division does), which makes the shares of -e the
// negations of those of e.
constexpr ErrorShares shares_of(int e) {
    const int t2 = e * 2 / 32;
    int r = e - 4 * t2;
    const int t1 = r * 3 / 24;
    r -= 2 * t1;
    const int t0 = r * 4 / 18;
    r -= 2 * t0;
    const int t3 = r * 5 / 10;
    const int t4 = r - t3;
    return ErrorShares{static_cast<int8_t>(t0), static_cast<int8_t>(t1), static_cast<int8_t>(t2),
                       static_cast<int8_t>(t3), static_cast<int8_t>(t4)};
}

constexpr ErrorShareTable make_table() {
    ErrorShareTable table{};
    for (int e = -kMaxError; e <= kMaxError; ++e)
        table.entries[e + kMaxError] = shares_of(e);
    return table;
}

} // namespace

constinit const ErrorShareTable kErrorShareTable = make_table();
