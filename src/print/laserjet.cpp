/*
 * Turns a one-plane, unmapped image into a print job, sending each image line as two rows of black
 * dots. The width is settled before the job starts, and the job is ended only after every line has
 * gone out. One dither state carries the error and the previous dot row from line to line, so
 * lines must pass through it in order.
 */
#include "print/laserjet.h"

#include "core/arena.h"
#include "core/command.h"
#include "core/console.h"
#include "core/settings.h"
#include "print/grey_dither.h"
#include "print/print_job.h"
#include "print/printer_table.h"
#include "store/plane_stream.h"

namespace {

constexpr int kMaxWidth = kMaxDots / 2; // 2400 dots, 8 inches at 300 dots per inch

int print_lines(const PrintJob& job, const ImageBuffer& img, int width, GreyDither& dither) {
    // Two dots a pixel, eight dots a byte, rounded up: 601 pixels make 1202 dots and 151 bytes.
    const int n = (2 * width + 7) / 8;
    uint8_t* rows = static_cast<uint8_t*>(mem_alloc(2 * static_cast<size_t>(n)));
    if (!rows) return kErrMemory;
    PlaneStream* grey = ps_open(0, img, kReadMode);
    if (!grey) return kErrFileIo;
    char prefix[16];
    buf_print(prefix, sizeof prefix, "\033*b%dW", n);
    const int x0 = g_settings.xOrigin;
    for (uint32_t y = 0; y < img.height; ++y) {
        if (ps_read_line(grey) == 0) return kErrEof;
        int rc = grey_dither_line(dither, static_cast<uint32_t>(width), grey->data + x0, rows, rows + n);
        if (rc) return rc;
        rc = job_send_transfer(job, prefix, rows, n);
        if (rc) return rc;
        rc = job_send_transfer(job, prefix, rows + n, n);
        if (rc) return rc;
        show_progress(static_cast<long>(y));
    }
    ps_close(grey);
    return kOk;
}

} // namespace

int print_laserjet() {
    const ImageBuffer& img = img_new();
    if (img.planes != 1 || (img.flags & kFlagMapped)) {
        con_print(
            "Image must be grayscale to print on LaserJet.  Issue GRAY command,\r\nthen PRINT again.\r\n");
        return kOk;
    }
    // At 300 dots per inch a toner dot spills into its white neighbours more than at lower resolutions, so
    // such a white dot counts as darker.
    GreyDither dither{};
    // With 70, a white dot made from level 200 passes on 15 instead of -55 beside one black
    // neighbour, and 85 beside two, so later dots come out lighter.
    dither.correction = g_settings.dpi == 300 ? 70 : 20;
    int width = 0;
    int rc = print_width(img, kMaxWidth, width);
    if (rc) return rc;
    PrintJob job{};
    rc = job_start(job, kLaserJetRow, width);
    if (rc) return rc;
    dither.newJob = true;
    dither.bottomUp = img.flags & kFlagBottomUp;
    rc = print_lines(job, img, width, dither);
    if (rc) return rc;
    return job_end(job);
}
