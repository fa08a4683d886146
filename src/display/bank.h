// Switching the 64 KB window at A000h between the banks of super-VGA display memory.
#pragma once

#include <cstdint>

#include "display/adapter.h"

constexpr uint32_t kBankBytes = 0x10000; // one bank: the 64 KB window at A000h

// Makes bank current unless it already is; interrupts are disabled while it compares and switches.
void bank_select(uint16_t bank);
// Makes the bank after the current one current.
void bank_next();

// The bank routine without a chipset: only enables interrupts again.
void bank_none(uint16_t bank);
// The bank routine of chipset 0 (none) to 17. Each one enables interrupts as its last step.
BankRoutine chipset_bank_routine(int chipset);
// Bytes of display memory, from 0, that the bank routine of chipset 0 to 17 can put in the window.
uint32_t chipset_bank_reach(int chipset);
