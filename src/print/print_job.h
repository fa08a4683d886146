// A print job's output: the header of the printer's row, blocks of raster data and the trailer, sent to the
// PRINTFILE file or device, or, with PRINTFILE empty, to parallel port 0 through the BIOS.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/image.h"

struct PrintJob {
    int printer; // the row of the printer table: selects the header
    int slot;    // the file slot of PRINTFILE, or -1 when the job goes to the port
};

// The print width: the image's width less XORIGIN, at most limit pixels. Returns 0, or 9 when XORIGIN lies
// outside the image (a negative origin would read before the start of the line, one at or past the width
// leaves nothing to print), checked before anything is opened.
[[nodiscard]] int print_width(const ImageBuffer& img, int limit, int& width);

// Opens the output and sends the header of the printer's row for a print width of width pixels.
// Returns 0, 1 for a row without a header, or 3 when the output cannot be opened or the header not sent.
[[nodiscard]] int job_start(PrintJob& job, int printer, int width);
// Sends count bytes (at most kJobRecordSize). Returns 0, or 3 when not every byte went out.
[[nodiscard]] int job_send(const PrintJob& job, const void* bytes, size_t count);
// A raster transfer: its filled-in prefix, then the row's count bytes.
[[nodiscard]] int job_send_transfer(const PrintJob& job, const char* prefix, const uint8_t* row, int count);
// Sends the trailer and closes the file. Returns 0, 1 for a row without a trailer, or 3.
[[nodiscard]] int job_end(PrintJob& job);
