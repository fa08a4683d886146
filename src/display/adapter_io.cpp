/*
 * Wraps BIOS video and keyboard interrupts in plain calls and maps pixel bytes through lookup
 * tables.
 */
#include "display/adapter_io.h"

#include "platform/pc/pc.h"

namespace {

void dac_block(uint16_t function, uint8_t* buffer) {
    BiosRegs r{};
    r.ax = function;
    // Starts at register 0 and covers 256, so the buffer must hold 768 bytes.
    r.bx = 0;
    r.cx = 256;
    r.es = buffer;
    pc_interrupt(0x10, r);
}

} // namespace

void dac_read_all(uint8_t* buffer) {
    dac_block(0x1017, buffer);
}
void dac_write_all(uint8_t* buffer) {
    dac_block(0x1012, buffer);
}

int key_waiting() {
    BiosRegs r{};
    r.ax = 0x0100;
    // Function 01h only peeks: the key stays queued for key_read.
    pc_interrupt(0x16, r);
    return r.flags & kFlagZero ? 0 : 1;
}

int key_read() {
    BiosRegs r{};
    r.ax = 0x0000;
    pc_interrupt(0x16, r);
    // A zero character code marks an extended key, so up returns -72.
    return lo_byte(r.ax) ? lo_byte(r.ax) : -hi_byte(r.ax);
}

void map_bytes(const uint8_t* source, uint8_t* destination, const uint8_t* table, int count) {
    for (int i = 0; i < count; ++i)
        destination[i] = table[source[i]];
}

void map_add_bytes(const uint8_t* source, uint8_t* destination, const uint8_t* table, int count) {
    for (int i = 0; i < count; ++i)
        destination[i] = static_cast<uint8_t>(destination[i] + table[source[i]]);
}
