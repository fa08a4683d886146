// The printers PRINT can drive; the row index also selects the job header.
#pragma once

struct PrinterEntry {
    const char* name;
    int (*print)(); // prints the current image; returns a result code
};
constexpr int kPrinterCount = 2;
extern const PrinterEntry kPrinterTable[kPrinterCount];

constexpr int kPaintJetRow = 0;
constexpr int kLaserJetRow = 1;
