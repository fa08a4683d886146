#include "print/print_job.h"

#include <cstring>

#include "core/command.h"
#include "core/console.h"
#include "core/settings.h"
#include "platform/printer_port.h"
#include "print/print_state.h"
#include "print/printer_table.h"
#include "store/file_slot.h"

namespace {

// Raster width 2w dots (each pixel is two dots across) at 180 dots per inch, three planes, no compression,
// the raster starting on row 0 at the kept horizontal position.
void paintjet_header(char* dest, size_t size, int width) {
    buf_print(dest, size, "\033&k%dW\033*t180R\033*r%ds3U\033*b%dM\033&a%dy%dX\033*r1A", 0, 2 * width, 0, 0,
              g_print.horizontalPosition);
}

// Reset, no perforation skip, portrait, no line wrap, margins cleared (ESC 9), raster at DPI.
void laserjet_header(char* dest, size_t size, int) {
    buf_print(dest, size, "\033E\033&l0e0O\033&s1C\0339\033*t%dR\033*r1A", g_settings.dpi);
}

using HeaderFill = void (*)(char* dest, size_t size, int width);
constexpr HeaderFill kHeaders[] = {paintjet_header, laserjet_header};
constexpr int kHeaderCount = sizeof kHeaders / sizeof kHeaders[0];
static_assert(kHeaderCount == kPrinterCount);

constexpr char kTrailer[] = "\033*r0B\n\r\n";

bool known_row(int printer) {
    return printer >= 0 && printer < kHeaderCount;
}

// Every byte is offered even after one has failed, as the BIOS loop does; the block still counts as lost.
int send_to_port(const uint8_t* bytes, size_t count) {
    bool failed = false;
    for (size_t i = 0; i < count; ++i)
        if (bios_printer(kPrinterPrintByte, 0, bytes[i]) & kPrinterFailed) failed = true;
    return failed ? kErrFileIo : kOk;
}

} // namespace

int print_width(const ImageBuffer& img, int limit, int& width) {
    const int xOrigin = g_settings.xOrigin;
    if (xOrigin < 0 || xOrigin >= img.width) return kErrParam;
    width = img.width - xOrigin;
    if (width > limit) width = limit;
    return kOk;
}

int job_start(PrintJob& job, int printer, int width) {
    job.printer = printer;
    job.slot = -1;
    if (g_settings.printFile[0] != '\0') {
        job.slot =
            fs_open(g_settings.printFile, g_print.jobBlock, kJobBufferSize, kJobRecordSize, kWriteMode);
        if (job.slot < 0) return kErrFileIo;
    } else if (bios_printer(kPrinterInitialise, 0, 0) & kPrinterFailed) {
        return kErrFileIo;
    }
    if (!known_row(printer)) return kErrAssert;
    char header[64];
    kHeaders[printer](header, sizeof header, width);
    return job_send(job, header, std::strlen(header));
}

int job_send(const PrintJob& job, const void* bytes, size_t count) {
    if (count == 0) return kOk;
    if (job.slot < 0) return send_to_port(static_cast<const uint8_t*>(bytes), count);
    std::memcpy(fs_current(job.slot), bytes, count);
    return fs_write(job.slot, static_cast<long>(count)) == static_cast<long>(count) ? kOk : kErrFileIo;
}

int job_send_transfer(const PrintJob& job, const char* prefix, const uint8_t* row, int count) {
    const int rc = job_send(job, prefix, std::strlen(prefix));
    if (rc) return rc;
    return job_send(job, row, static_cast<size_t>(count));
}

// The last buffered bytes reach the file only when it is closed; if they are lost there (a full disk) the
// job is incomplete and says so with 3 rather than reporting a finished print.
int job_end(PrintJob& job) {
    if (!known_row(job.printer)) return kErrAssert;
    const int rc = job_send(job, kTrailer, sizeof kTrailer - 1);
    if (rc) return rc;
    if (job.slot < 0) return kOk;
    const int lost = fs_close(job.slot);
    job.slot = -1;
    return lost ? kErrFileIo : kOk;
}
