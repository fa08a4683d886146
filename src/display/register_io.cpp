/*
 * Reaches adapter registers through index and data port pairs, with changes and probes built from
 * a read followed by writes.
 */
#include "display/register_io.h"

#include "platform/pc/pc.h"

uint8_t reg_read(uint16_t indexPort, uint8_t index) {
    // The index selected before is lost, not put back.
    pc_out(indexPort, index);
    return pc_in(static_cast<uint16_t>(indexPort + 1));
}

void reg_write(uint16_t indexPort, uint8_t index, uint8_t value) {
    pc_out(indexPort, index);
    pc_out(static_cast<uint16_t>(indexPort + 1), value);
}

void reg_modify(uint16_t indexPort, uint8_t index, uint8_t mask, uint8_t value) {
    const uint8_t old = reg_read(indexPort, index);
    // Old 5Ah, mask 0Fh and value F3h give 53h.
    reg_write(indexPort, index, static_cast<uint8_t>((old & ~mask) | (value & mask)));
}

bool reg_probe(uint16_t indexPort, uint8_t index, uint8_t mask) {
    const uint8_t saved = reg_read(indexPort, index);
    reg_write(indexPort, index, static_cast<uint8_t>(saved | mask));
    // One pattern is not enough: a bit stuck at one passes here and fails the zeros test.
    const bool ones = (reg_read(indexPort, index) & mask) == mask;
    reg_write(indexPort, index, static_cast<uint8_t>(saved & ~mask));
    const bool zeros = (reg_read(indexPort, index) & mask) == 0;
    reg_write(indexPort, index, saved);
    return ones && zeros;
}

// The port must read back at its own address, unlike the pair 3C2h and 3CCh.
bool port_probe(uint16_t port, uint8_t mask) {
    const uint8_t saved = pc_in(port);
    pc_out(port, static_cast<uint8_t>(saved | mask));
    const bool ones = (pc_in(port) & mask) == mask;
    pc_out(port, static_cast<uint8_t>(saved & ~mask));
    const bool zeros = (pc_in(port) & mask) == 0;
    pc_out(port, saved);
    return ones && zeros;
}
