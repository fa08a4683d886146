// The grey value of a colour: the weights 0.299, 0.587 and 0.114 as three tables of shares.
#pragma once

#include <cstdint>

// Each primary's share of the grey value: entries for v add up to exactly v, so equal components keep their
// value, and a grey value (the sum of three entries) never exceeds 255.
struct GreyTables {
    uint8_t red[256];
    uint8_t green[256];
    uint8_t blue[256];
};
extern const GreyTables kGreyTables;

inline uint8_t grey_value(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint8_t>(kGreyTables.red[r] + kGreyTables.green[g] + kGreyTables.blue[b]);
}
