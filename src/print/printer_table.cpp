/*
 * Binds printer names to their routines, in the row order kHeaders in print_job.cpp shares.
 */
#include "print/printer_table.h"

#include "print/laserjet.h"
#include "print/paintjet.h"

const PrinterEntry kPrinterTable[kPrinterCount] = {
    {"PAINTJET", print_paintjet},
    {"LASERJET", print_laserjet},
};
