// Reading, writing and probing adapter registers through their ports.
#pragma once

#include <cstdint>

constexpr uint16_t kSeqPort = 0x3C4, kGfxPort = 0x3CE, kCrtcPort = 0x3D4;
constexpr uint16_t kMiscWritePort = 0x3C2, kMiscReadPort = 0x3CC;

// An indexed register: the index goes to indexPort, the data is at indexPort + 1.
uint8_t reg_read(uint16_t indexPort, uint8_t index);
void reg_write(uint16_t indexPort, uint8_t index, uint8_t value);
// Replaces the bits of mask with value's, keeping the others.
void reg_modify(uint16_t indexPort, uint8_t index, uint8_t mask, uint8_t value);

// Saves the register, writes the mask bits as ones and reads them back, then as zeros, and restores it: true
// when both read-backs agree.
bool reg_probe(uint16_t indexPort, uint8_t index, uint8_t mask);
bool port_probe(uint16_t port, uint8_t mask);
