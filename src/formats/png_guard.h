// How libpng's failures become result codes. libpng reports an error by calling our error function, which
// must not return: it longjmps to the setjmp of the call into libpng that failed. Every such call stands in a
// small function of its own (png_read.cpp, png_write.cpp) whose setjmp turns the jump into the code recorded
// here; nothing with a destructor lives in between.
#pragma once

#include <png.h>

// libpng's error pointer: the result code of the failure being reported. A callback that meets a short read,
// a full disk or an allocation that fails sets it before raising the error; any other error is a bad file.
struct PngFailure {
    int code;
};

// A read or write struct whose errors, warnings and memory go through the callbacks here (warnings are
// dropped: a codec never prints); nullptr when it cannot be had.
png_structp png_guard_read_struct(PngFailure* failure);
png_structp png_guard_write_struct(PngFailure* failure);
// Raises an error of the given code from inside a callback; never returns.
[[noreturn]] void png_guard_fail(png_structp png, int code);
// The code of the failure that a setjmp caught.
int png_guard_code(png_structp png);
