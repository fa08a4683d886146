// The DAC and the keyboard through the BIOS, and the whole-line table lookups SHOW uses.
#pragma once

#include <cstdint>

// All 256 DAC registers: red, green, blue, six bits each, 768 bytes.
void dac_read_all(uint8_t* buffer);
void dac_write_all(uint8_t* buffer);

int key_waiting(); // 1 when a key is waiting, else 0
int key_read(); // waits: the character code, or minus the scan code (-72 up, -75 left, -77 right, -80 down)

// destination[i] = table[source[i]]; source and destination may be the same.
void map_bytes(const uint8_t* source, uint8_t* destination, const uint8_t* table, int count);
// destination[i] += table[source[i]], modulo 256.
void map_add_bytes(const uint8_t* source, uint8_t* destination, const uint8_t* table, int count);
