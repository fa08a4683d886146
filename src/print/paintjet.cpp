/*
 * Prints a three-plane image by choosing a pattern for each pixel and sending the dots of each
 * image line as two rows of three colour planes. The planes are read in step, dithered together
 * into pattern indices, and the indices are then looked up as dot words and split into planes. The
 * cube for the nearest-pattern search is built once, before the first line, and the dither state
 * runs through the whole image.
 */
#include "print/paintjet.h"

#include "core/arena.h"
#include "core/command.h"
#include "core/console.h"
#include "core/settings.h"
#include "print/colour_dither.h"
#include "print/paintjet_patterns.h"
#include "print/paintjet_rows.h"
#include "print/print_job.h"
#include "print/printer_table.h"
#include "store/plane_stream.h"

namespace {

// A bottom-up image goes out mirrored: its lines are sent in storage order, so the page shows it turned by
// half a turn. Only whole pixels trade places; each keeps its pattern as it is.
int send_line(const PrintJob& job, const uint8_t* indices, int width, bool bottomUp) {
    // The words are needed for this line only, so they are given back at the end and memory does
    // not grow with the image's height. Whatever the dither takes at the first line comes before
    // this mark and outlives the release.
    const size_t mark = mem_mark();
    uint16_t* words = static_cast<uint16_t*>(mem_alloc(2 * static_cast<size_t>(width)));
    if (!words) return kErrMemory;
    for (int k = 0; k < width; ++k)
        words[k] = kPaintJetPatterns.entries[indices[bottomUp ? width - 1 - k : k]].word;
    // A pixel is two dots wide and a byte holds eight dots, so four pixels fill a byte: 5 pixels
    // need 2 bytes.
    const int n = (width + 3) / 4;
    char morePlanes[16];
    char lastPlane[16];
    buf_print(morePlanes, sizeof morePlanes, "\033*b%dV", n);
    buf_print(lastPlane, sizeof lastPlane, "\033*b%dW", n);
    PaintJetRows rows{};
    paintjet_rows(words, width, rows);
    for (int r = 0; r < 2; ++r) {
        for (int p = 0; p < 3; ++p) {
            // The first two planes of a dot row go out with V, which keeps the row open; W sends
            // the third and moves on to the next row, so the order of the planes matters.
            const int rc = job_send_transfer(job, p == 2 ? lastPlane : morePlanes, rows.bytes[r][p], n);
            if (rc) return rc;
        }
    }
    mem_release(mark);
    return kOk;
}

int print_lines(const PrintJob& job, const ImageBuffer& img, int width) {
    ColourDither dither{};
    PatternCube* cube = static_cast<PatternCube*>(mem_alloc(sizeof(PatternCube)));
    if (!cube) return kErrMemory;
    build_pattern_cube(kPaintJetPatterns, *cube);
    dither.newJob = true;
    dither.patterns = &kPaintJetPatterns;
    dither.cube = cube;
    uint8_t* indices = static_cast<uint8_t*>(mem_alloc(static_cast<size_t>(width)));
    if (!indices) return kErrMemory;
    PlaneStream* planes[3];
    for (int p = 0; p < 3; ++p) {
        planes[p] = ps_open(p, img, kReadMode);
        if (!planes[p]) return kErrFileIo;
    }
    const bool bottomUp = img.flags & kFlagBottomUp;
    const int x0 = g_settings.xOrigin;
    for (uint32_t y = 0; y < img.height; ++y) {
        for (PlaneStream* s : planes)
            if (ps_read_line(s) == 0) return kErrEof;
        const uint8_t* in[3] = {planes[0]->data + x0, planes[1]->data + x0, planes[2]->data + x0};
        int rc = colour_dither_line(dither, static_cast<uint32_t>(width), in, indices);
        if (rc) return rc;
        rc = send_line(job, indices, width, bottomUp);
        if (rc) return rc;
        show_progress(static_cast<long>(y));
    }
    for (PlaneStream* s : planes)
        ps_close(s);
    return kOk;
}

} // namespace

int print_paintjet() {
    const ImageBuffer& img = img_new();
    if (img.planes != 3) {
        con_print(
            "Image must be in full color format for printing on the\r\nHP PaintJet.  Issue COLOR and/or "
            "UNMAP commands as\r\nneeded and print again.\r\n");
        return kOk;
    }
    int width = 0;
    int rc = print_width(img, kPaintJetMaxWidth, width);
    if (rc) return rc;
    PrintJob job{};
    rc = job_start(job, kPaintJetRow, width);
    if (rc) return rc;
    rc = print_lines(job, img, width);
    if (rc) return rc;
    return job_end(job);
}
