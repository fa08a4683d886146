// How libjpeg's failures become result codes, and its file input and output through a file slot. libjpeg
// reports an error by calling error_exit, which must not return: it longjmps to the setjmp of the call into
// libjpeg that failed. Every such call stands in a small function of its own (jpeg_read.cpp, jpeg_write.cpp)
// whose setjmp turns the jump into the code recorded here; nothing with a destructor lives in between.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
// After jpeglib.h, whose configuration decides which messages exist.
#include <jerror.h>

struct JpegErrors {
    jpeg_error_mgr manager; // first: libjpeg's err points here
    jmp_buf jump;
    int code; // the result code of the failure being reported
};
// Errors go to the record's jump; warnings that mean lost image data (a bad Huffman or arithmetic code, a
// segment cut short, a progression that does not fit) are errors too, so a damaged file is refused rather
// than loaded with grey blocks. Other warnings and every message are dropped: a codec never prints.
jpeg_error_mgr* jpeg_guard_errors(JpegErrors* errors);
// Raises an error of the given code from inside a callback; never returns.
[[noreturn]] void jpeg_guard_fail(j_common_ptr cinfo, int code);
// The code of the failure that a setjmp caught.
int jpeg_guard_code(const JpegErrors& errors);

// libjpeg's input: the file open in slot, a record at a time. The end of the file fails the read with 4.
struct JpegSource {
    jpeg_source_mgr manager; // first: libjpeg's src points here
    int slot;
    int32_t record;
};
void jpeg_guard_source(j_decompress_ptr cinfo, JpegSource* source, int slot);

// libjpeg's output: the slot's write area, committed a record at a time. A disk that takes less fails with 3.
struct JpegDestination {
    jpeg_destination_mgr manager; // first: libjpeg's dest points here
    int slot;
    int32_t record;
};
void jpeg_guard_destination(j_compress_ptr cinfo, JpegDestination* destination, int slot);
