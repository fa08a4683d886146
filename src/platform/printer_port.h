// The BIOS printer service, interrupt 17h, for the emulated PC's parallel port 0 (LPT1).
//
// The port writes to the file or device that GX_LPT1 names (a USB printer's device node, or a file that
// collects what a printer would receive). With GX_LPT1 unset or empty no printer is attached and every call
// reports a time-out. Other port numbers have no printer either.
#pragma once

#include <cstdint>

// Status byte (AH on return).
constexpr uint8_t kPrinterTimeOut = 0x01;
constexpr uint8_t kPrinterIoError = 0x08;
constexpr uint8_t kPrinterSelected = 0x10;
constexpr uint8_t kPrinterOutOfPaper = 0x20;
constexpr uint8_t kPrinterNotBusy = 0x80;
// The bits that mean the byte or the initialisation failed.
constexpr uint8_t kPrinterFailed = kPrinterTimeOut | kPrinterIoError | kPrinterOutOfPaper;

// Functions (AH on entry).
constexpr uint8_t kPrinterPrintByte = 0x00;
constexpr uint8_t kPrinterInitialise = 0x01;

// AH = 0 prints byte (AL), AH = 1 initialises the port; port is DX. Any other function answers the status
// without doing anything else. Returns the status byte.
uint8_t bios_printer(uint8_t function, uint16_t port, uint8_t byte);

// Start-up state: closes the port; GX_LPT1 is read again at the next call.
void printer_port_reset();
