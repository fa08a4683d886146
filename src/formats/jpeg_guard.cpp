/*
 * Connects libjpeg to the program's file slots and error codes. The source and destination
 * managers give libjpeg the slot's own buffer a record at a time, so data is decoded and encoded
 * in place. A libjpeg error, a data-loss warning or a failed slot read or write stores a code in
 * JpegErrors and leaves by longjmp. The caller must therefore have set e.jump before a libjpeg
 * call that can fail, and asks jpeg_guard_code for the reason after the jump.
 */
#include "formats/jpeg_guard.h"

#include "core/command.h"
#include "store/file_slot.h"

namespace {

// The cast back from libjpeg's pointer holds only while manager is the first member of JpegErrors;
// the source and destination casts need the same.
JpegErrors& errors_of(j_common_ptr cinfo) {
    return *reinterpret_cast<JpegErrors*>(cinfo->err);
}

// libjpeg's own errors: memory it cannot have (also a progressive file's coefficients past the limit, which
// would need a backing store), the end of the input, and everything else a bad file.
int code_of_error(int message) {
    if (message == JERR_OUT_OF_MEMORY || message == JERR_NO_BACKING_STORE) return kErrMemory;
    if (message == JERR_INPUT_EOF) return kErrEof;
    return kErrFormat;
}

// After these warnings libjpeg would carry on with damaged or filled-in data; on_message turns
// them into failures and lets other warnings pass.
constexpr int kDataLossWarnings[] = {JWRN_ARITH_BAD_CODE, JWRN_BOGUS_PROGRESSION, JWRN_HIT_MARKER,
                                     JWRN_HUFF_BAD_CODE,  JWRN_JPEG_EOF,          JWRN_MUST_RESYNC};

[[noreturn]] void on_error(j_common_ptr cinfo) {
    JpegErrors& e = errors_of(cinfo);
    if (e.code == kOk) e.code = code_of_error(cinfo->err->msg_code);
    // libjpeg requires that error_exit never returns.
    std::longjmp(e.jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
    // Negative levels are warnings, the rest trace messages.
    if (level >= 0) return;
    const int message = cinfo->err->msg_code;
    for (const int lost : kDataLossWarnings)
        if (message == lost) jpeg_guard_fail(cinfo, message == JWRN_JPEG_EOF ? kErrEof : kErrFormat);
}

void print_nothing(j_common_ptr) {}

JpegSource& source_of(j_decompress_ptr cinfo) {
    return *reinterpret_cast<JpegSource*>(cinfo->src);
}

void start_nothing(j_decompress_ptr) {}

boolean fill_input(j_decompress_ptr cinfo) {
    JpegSource& s = source_of(cinfo);
    // A short last record is accepted; only a read that brings nothing is the end of the file.
    const long got = fs_read(s.slot, s.record);
    if (got <= 0) jpeg_guard_fail(reinterpret_cast<j_common_ptr>(cinfo), kErrEof);
    s.manager.next_input_byte = fs_current(s.slot);
    s.manager.bytes_in_buffer = static_cast<size_t>(got);
    return TRUE;
}

void skip_input(j_decompress_ptr cinfo, long n) {
    JpegSource& s = source_of(cinfo);
    // With 100 bytes left, records of 512 and n = 700, two refills leave n = 88 to step over in
    // the second. A skip past the end of the file fails in fill_input.
    while (n > static_cast<long>(s.manager.bytes_in_buffer)) {
        n -= static_cast<long>(s.manager.bytes_in_buffer);
        fill_input(cinfo);
    }
    if (n <= 0) return;
    s.manager.next_input_byte += n;
    s.manager.bytes_in_buffer -= static_cast<size_t>(n);
}

void end_nothing(j_decompress_ptr) {}

JpegDestination& destination_of(j_compress_ptr cinfo) {
    return *reinterpret_cast<JpegDestination*>(cinfo->dest);
}

void point_at_write_area(JpegDestination& d) {
    d.manager.next_output_byte = fs_current(d.slot);
    d.manager.free_in_buffer = static_cast<size_t>(d.record);
}

void start_output(j_compress_ptr cinfo) {
    point_at_write_area(destination_of(cinfo));
}

boolean empty_output(j_compress_ptr cinfo) {
    JpegDestination& d = destination_of(cinfo);
    // libjpeg expects the whole buffer to be written here, whatever free_in_buffer says.
    if (fs_write(d.slot, d.record) != d.record)
        jpeg_guard_fail(reinterpret_cast<j_common_ptr>(cinfo), kErrFileIo);
    point_at_write_area(d);
    return TRUE;
}

void end_output(j_compress_ptr cinfo) {
    JpegDestination& d = destination_of(cinfo);
    // Only the used part goes out: a record of 4096 with 4000 free writes 96 bytes.
    const long n = d.record - static_cast<long>(d.manager.free_in_buffer);
    if (n > 0 && fs_write(d.slot, n) != n) jpeg_guard_fail(reinterpret_cast<j_common_ptr>(cinfo), kErrFileIo);
}

} // namespace

jpeg_error_mgr* jpeg_guard_errors(JpegErrors* errors) {
    // This fills in every handler, so the replacements must follow it.
    jpeg_error_mgr* m = jpeg_std_error(&errors->manager);
    m->error_exit = on_error;
    m->emit_message = on_message;
    m->output_message = print_nothing;
    errors->code = kOk;
    return m;
}

void jpeg_guard_fail(j_common_ptr cinfo, int code) {
    JpegErrors& e = errors_of(cinfo);
    e.code = code;
    std::longjmp(e.jump, 1);
}

int jpeg_guard_code(const JpegErrors& errors) {
    // A failure without a code still must not look like success.
    return errors.code == kOk ? kErrFormat : errors.code;
}

void jpeg_guard_source(j_decompress_ptr cinfo, JpegSource* source, int slot) {
    source->slot = slot;
    source->record = g_slots[slot].recordSize;
    source->manager.init_source = start_nothing;
    source->manager.fill_input_buffer = fill_input;
    source->manager.skip_input_data = skip_input;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = end_nothing;
    // An empty buffer makes libjpeg call fill_input for its first byte.
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    cinfo->src = &source->manager;
}

void jpeg_guard_destination(j_compress_ptr cinfo, JpegDestination* destination, int slot) {
    destination->slot = slot;
    destination->record = g_slots[slot].recordSize;
    destination->manager.init_destination = start_output;
    destination->manager.empty_output_buffer = empty_output;
    destination->manager.term_destination = end_output;
    cinfo->dest = &destination->manager;
}
