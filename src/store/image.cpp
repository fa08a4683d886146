#include "store/image.h"

#include <cstdint>
#include <utility>

#include "core/console.h"
#include "core/settings.h"
#include "platform/dos.h"
#include "store/histogram_state.h"
#include "store/point_state.h"

ImageStore g_images;
Palette g_palette;

namespace {

constexpr const char* kRoleNames[3] = {"OLD", "NEW", "TEMP"};
constexpr const char* kFileBases[3] = {"GXTEMP1", "GXTEMP2", "GXTEMP3"};

void copy_header(ImageBuffer& to, const ImageBuffer& from) {
    to.flags = from.flags;
    to.planes = from.planes;
    to.width = from.width;
    to.height = from.height;
}

// Exchanges two role references; the names go back so that each name stays with its role.
void exchange_roles(ImageBuffer*& a, ImageBuffer*& b) {
    std::swap(a, b);
    std::swap(a->roleName, b->roleName);
}

int record_index(const ImageBuffer& buf) {
    return static_cast<int>(&buf - g_images.records);
}

// NEW now receives a new image: nothing of it is written yet.
void note_new_image() {
    g_images.rotated = true;
    g_images.planesWritten[record_index(img_new())] = 0;
}

} // namespace

// A directory still held is let go (and one of the process's own removed): start-up holds none.
void images_reset() {
    dos_temp_release(g_images.tempDir);
    g_images = ImageStore{};
    for (int i = 0; i < 3; ++i) {
        g_images.records[i].roleName = kRoleNames[i];
        g_images.records[i].fileBase = kFileBases[i];
    }
    g_images.old_ = &g_images.records[0];
    g_images.new_ = &g_images.records[1];
    g_images.temp = &g_images.records[2];
    g_images.tempDir = -1;
}

void palette_reset() {
    for (int i = 0; i < 256; ++i) {
        g_palette.red[i] = static_cast<uint8_t>(i);
        g_palette.green[i] = static_cast<uint8_t>(i);
        g_palette.blue[i] = static_cast<uint8_t>(i);
    }
}

int rotate_buffers() {
    if (g_point.transformPending) return kErrPending;
    g_histogram.histogramValid = 0;
    exchange_roles(g_images.old_, g_images.new_);
    copy_header(img_new(), img_old());
    note_new_image();
    return 0;
}

int swap_new_temp() {
    exchange_roles(g_images.new_, g_images.temp);
    copy_header(img_new(), img_temp());
    note_new_image();
    return 0;
}

// The current image changes, so a histogram kept for it no longer holds.
void swap_old_new() {
    exchange_roles(g_images.old_, g_images.new_);
    g_histogram.histogramValid = 0;
}

int same_geometry() {
    const ImageBuffer& a = img_old();
    const ImageBuffer& b = img_new();
    if (a.width == b.width && a.height == b.height && a.planes == b.planes &&
        (a.flags & kFlagBottomUp) == (b.flags & kFlagBottomUp))
        return 1;
    con_print("To perform this operation, images in both buffers must be of same\r\n");
    con_print("size, depth, and raster direction.  Use CLIP, RESCALE, REVERSE, GRAY\r\n");
    con_print("and/or COLOR as necessary to accomplish this.\r\n");
    return 0;
}

// Sizes are unsigned: a width of 40000 must not list as a negative number.
void list_buffers() {
    con_print("Buffer      Size           Type     Raster\r\n");
    for (const ImageBuffer& b : g_images.records) {
        con_print("%-8.8s    ", b.roleName);
        if (b.planes == 0) {
            con_print("<EMPTY>\r\n");
            continue;
        }
        const char* type = (b.flags & kFlagMapped) ? "Mapped" : b.planes == 1 ? "Mono" : "Color";
        const char* raster = (b.flags & kFlagBottomUp) ? "Bottom-up" : "Top-down";
        con_print("%-4u x %-4u    %-9.9s%s\r\n", b.width, b.height, type, raster);
    }
}

namespace {

// A plane file the failed command did not write still holds an older image: it is emptied, so that its
// lines read as zeros.
void empty_plane(const ImageBuffer& buf, int plane) {
    const int handle = dos_create_private(plane_path(buf, plane));
    if (handle > 0) dos_close(handle);
}

} // namespace

bool images_command_begin() {
    const bool enclosing = g_images.rotated;
    g_images.rotated = false;
    return enclosing;
}

void images_plane_written(const ImageBuffer& buf, int plane) {
    const int index = record_index(buf);
    if (index >= 0 && index < 3 && plane >= 0 && plane < 3) g_images.planesWritten[index] |= 1u << plane;
}

void images_command_end(bool enclosing, bool failed) {
    if (failed && g_images.rotated) {
        ImageBuffer& made = img_new();
        const uint8_t written = g_images.planesWritten[record_index(made)];
        if (written == 0) {
            copy_header(made, ImageBuffer{});
            for (int plane = 0; plane < 3; ++plane)
                dos_delete_private(plane_path(made, plane));
        } else {
            for (int plane = 0; plane < made.planes && plane < 3; ++plane)
                if (!(written & (1u << plane))) empty_plane(made, plane);
        }
    }
    g_images.rotated = enclosing;
}
