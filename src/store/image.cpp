#include "store/image.h"

#include <cstring>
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
constexpr const char* kSharedBases[3] = {"GXTEMP1", "GXTEMP2", "GXTEMP3"};
constexpr const char* kPlaneExtensions[3] = {"R8", "G8", "B8"};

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

} // namespace

void images_reset() {
    g_images = ImageStore{};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(g_images.fileBases[i], kSharedBases[i]);
        g_images.records[i].roleName = kRoleNames[i];
        g_images.records[i].fileBase = g_images.fileBases[i];
    }
    g_images.old_ = &g_images.records[0];
    g_images.new_ = &g_images.records[1];
    g_images.temp = &g_images.records[2];
    g_images.lockHandle = -1;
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
    return 0;
}

int swap_new_temp() {
    exchange_roles(g_images.new_, g_images.temp);
    copy_header(img_new(), img_temp());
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

const char* plane_path(const ImageBuffer& buf, int plane) {
    if (plane < 0 || plane > 2) return "";
    return build_path(g_settings.tempDir, buf.fileBase, kPlaneExtensions[plane]);
}

// The lock file stands for the shared names in TEMPDIR: whoever holds it owns GXTEMP1..3 there. A process
// that finds it held works in names made from its process number, which no live process shares.
void images_claim_files() {
    std::strcpy(g_images.lockPath, build_path(g_settings.tempDir, "GXTEMP", "LCK"));
    const int handle = g_images.lockPath[0] ? dos_try_lock(g_images.lockPath) : kLockNoDirectory;
    if (handle >= 0) {
        g_images.lockHandle = handle;
        return;
    }
    // Without the directory no plane file can be made at all; the shared names then hurt nobody.
    if (handle == kLockNoDirectory) return;
    const uint32_t id = dos_process_id();
    for (int i = 0; i < 3; ++i)
        buf_print(g_images.fileBases[i], sizeof g_images.fileBases[i], "GX%lu%c", id, 'A' + i);
    con_print("Temporary files GXTEMP1..3 are in use; using %s..%c instead.\r\n", g_images.fileBases[0], 'C');
}

// LEAVETEMPS keeps the shared plane files for the next run; names of this process's own are always removed,
// since no later run would look for them.
void images_delete_files() {
    const bool ownNames = std::strcmp(g_images.fileBases[0], "GXTEMP1") != 0;
    if (!g_settings.leaveTemps || ownNames)
        for (const ImageBuffer& b : g_images.records)
            for (int plane = 0; plane < 3; ++plane)
                dos_delete(plane_path(b, plane));
    if (g_images.lockHandle < 0) return;
    dos_unlock(g_images.lockHandle, g_images.lockPath);
    g_images.lockHandle = -1;
}
