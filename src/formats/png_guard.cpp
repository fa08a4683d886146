/*
 * Carries a result code across libpng's error jump: a callback records it in the PngFailure behind
 * the error pointer, on_error keeps it and jumps, and png_guard_code reads it back after the
 * setjmp.
 */
#include "formats/png_guard.h"

#include <cstdlib>

#include "core/command.h"

namespace {

PngFailure& failure_of(png_const_structrp png) {
    return *static_cast<PngFailure*>(png_get_error_ptr(png));
}

[[noreturn]] void on_error(png_structp png, png_const_charp) {
    PngFailure& f = failure_of(png);
    // A code recorded earlier, such as kErrMemory from on_malloc, is kept, so the failure must
    // start as kOk.
    if (f.code == kOk) f.code = kErrFormat;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

png_voidp on_malloc(png_structp png, png_alloc_size_t size) {
    void* p = std::malloc(size);
    if (!p) failure_of(png).code = kErrMemory;
    return p;
}

void on_free(png_structp, png_voidp p) {
    std::free(p);
}

} // namespace

png_structp png_guard_read_struct(PngFailure* failure) {
    // libpng holds on to this pointer, so the PngFailure must outlive the struct.
    return png_create_read_struct_2(PNG_LIBPNG_VER_STRING, failure, on_error, on_warning, failure, on_malloc,
                                    on_free);
}

png_structp png_guard_write_struct(PngFailure* failure) {
    return png_create_write_struct_2(PNG_LIBPNG_VER_STRING, failure, on_error, on_warning, failure, on_malloc,
                                     on_free);
}

void png_guard_fail(png_structp png, int code) {
    failure_of(png).code = code;
    png_error(png, "gradix");
}

int png_guard_code(png_structp png) {
    const int code = failure_of(png).code;
    // Never returns kOk, so a caught jump cannot pass for success.
    return code == kOk ? kErrFormat : code;
}
