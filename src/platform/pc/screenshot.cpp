/*
 * Streams an RGB picture through libpng into a stdio file, folding a failure to open, encode or
 * close into one -1 result and one message.
 */
#include "platform/pc/screenshot.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

namespace {

// libpng reports errors by longjmp; nothing with a destructor lives between setjmp and the calls below.
int write_png(FILE* file, const Picture& picture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return -1;
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below lands here again with setjmp nonzero, so both structs are
    // freed on that path too.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return -1;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding: at width 640, row 2 starts at byte 2 * 640 * 3 = 3840.
    for (uint32_t y = 0; y < picture.height; ++y)
        png_write_row(png, picture.rgb.data() + size_t{y} * picture.width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 0;
}

} // namespace

int screenshot_write(const char* path, const Picture& picture) {
    FILE* file = std::fopen(path, "wb");
    int rc = file ? write_png(file, picture) : -1;
    // Closing flushes stdio's buffer, so a full disk may show up only here.
    if (file && std::fclose(file) != 0) rc = -1;
    if (rc != 0) std::fprintf(stderr, "gradix: GX_SCREENSHOT: cannot write %s\n", path);
    return rc;
}
