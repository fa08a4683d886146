#include "colour/grey_tables.h"

namespace {

// Blue is 0.114 v rounded. What is left, v - blue, rises by 0 or 1 from one v to the next and is shared
// between red and green in the ratio 0.299 : 0.587, red taking its share rounded: so both rise by 0 or 1
// too, and lie within 0.67 (red) and 0.78 (green) of 0.299 v and 0.587 v.
constexpr GreyTables make_grey_tables() {
    GreyTables t{};
    for (int v = 0; v < 256; ++v) {
        const int blue = (114 * v + 500) / 1000;
        const int rest = v - blue;
        const int red = (2 * 299 * rest + 886) / (2 * 886);
        t.red[v] = static_cast<uint8_t>(red);
        t.green[v] = static_cast<uint8_t>(rest - red);
        t.blue[v] = static_cast<uint8_t>(blue);
    }
    return t;
}

} // namespace

constexpr GreyTables kGreyTables = make_grey_tables();
