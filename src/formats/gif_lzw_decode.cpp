#include "formats/gif_lzw_decode.h"

#include <cstring>

#include "interp/command.h"
#include "store/file_slot.h"

namespace {

constexpr uint32_t kMinCodeSizeLow = 2;
constexpr uint32_t kMinCodeSizeHigh = 8;
constexpr uint32_t kMaxCodeBits = 12;

// Appends the next sub-block behind the unread bytes. Its length byte of 0, the end of the file, or a
// sub-block that the file cuts short (whose partial bytes are dropped) ends the data.
void append_sub_block(LzwCodeReader& r) {
    const int length = fs_getc(r.slot);
    if (length <= 0 || fs_read(r.slot, length) < length) {
        r.ended = true;
        return;
    }
    std::memcpy(r.window + r.end, fs_current(r.slot), static_cast<size_t>(length));
    r.end += static_cast<uint32_t>(length);
}

void reader_start(LzwCodeReader& r, int slot) {
    r.slot = slot;
    r.start = 0;
    r.end = 0;
    r.bit = 0;
    r.ended = false;
    std::memset(r.window, 0, sizeof r.window);
}

// The next code of n bits, or endCode once no whole code is left.
uint32_t read_code(LzwCodeReader& r, uint32_t n, uint32_t endCode) {
    if (r.end - r.start < 3 && !r.ended) {
        const uint32_t left = r.end - r.start;
        std::memmove(r.window, r.window + r.start, left);
        r.start = 0;
        r.end = left;
        while (r.end < 3 && !r.ended)
            append_sub_block(r);
    }
    if ((r.end - r.start) * 8 - r.bit < n) return endCode;
    const uint8_t* p = r.window + r.start;
    const uint32_t bits = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    const uint32_t code = bits >> r.bit & ((1u << n) - 1);
    r.bit += n;
    r.start += r.bit >> 3;
    r.bit &= 7;
    return code;
}

// Data sub-blocks that follow the end code belong to no image; they are passed over so that none of their
// bytes is taken for the introducer of a block.
void skip_sub_blocks(LzwCodeReader& r) {
    while (!r.ended) {
        r.start = 0;
        r.end = 0;
        append_sub_block(r);
    }
}

struct LineOutput {
    uint8_t* line;
    uint32_t width;
    uint32_t pos;
    LzwLineSink sink;
    void* context;
};

// Pops a string off the stack, first pixel first, into the line, handing each complete line on.
int put_string(LineOutput& out, const uint8_t* stack, uint32_t depth) {
    while (depth > 0) {
        const uint32_t room = out.width - out.pos;
        const uint32_t n = depth < room ? depth : room;
        uint8_t* dest = out.line + out.pos;
        for (uint32_t i = 0; i < n; ++i)
            dest[i] = stack[depth - 1 - i];
        depth -= n;
        out.pos += n;
        if (out.pos < out.width) continue;
        out.pos = 0;
        const int rc = out.sink(out.context);
        if (rc) return rc;
    }
    return kOk;
}

} // namespace

int lzw_decode(LzwDecoder* d, int slot, uint8_t* line, uint32_t width, LzwLineSink sink, void* context) {
    const int size = fs_getc(slot);
    if (size < 0) return kErrEof;
    const uint32_t m = static_cast<uint32_t>(size);
    if (m < kMinCodeSizeLow || m > kMinCodeSizeHigh) return kErrLzw;
    const uint32_t clearCode = 1u << m;
    const uint32_t endCode = clearCode + 1;
    LzwCodeReader& reader = d->reader;
    reader_start(reader, slot);
    LineOutput out{line, width, 0, sink, context};

    // The decoder starts as a clear code leaves it, so a stream without a leading clear code decodes too.
    uint32_t next = clearCode + 2; // next free code
    uint32_t n = m + 1;            // code size
    uint32_t limit = 1u << n;
    bool cleared = true; // the next code is the first of a string table
    uint32_t previous = 0;
    uint8_t first = 0; // first pixel of the latest string
    for (;;) {
        const uint32_t code = read_code(reader, n, endCode);
        if (code == clearCode) {
            next = clearCode + 2;
            n = m + 1;
            limit = 1u << n;
            cleared = true;
            continue;
        }
        if (code == endCode) break;
        if (cleared) {
            // Nothing is known yet, so a code that names a string is taken as pixel 0.
            previous = code < next ? code : 0;
            first = static_cast<uint8_t>(previous);
            cleared = false;
            d->stack[0] = first;
            const int rc = put_string(out, d->stack, 1);
            if (rc) return rc;
            continue;
        }
        if (code > next) return kErrLzw;
        // Every entry's prefix is a code read before the entry was made, so it is below the entry: a chain
        // ends at a pixel within kLzwCodes steps and the stack cannot overflow.
        uint32_t depth = 0;
        uint32_t k = code;
        if (code == next) {
            d->stack[depth++] = first;
            k = previous;
        }
        while (k >= clearCode) {
            d->stack[depth++] = d->suffix[k];
            k = d->prefix[k];
        }
        first = static_cast<uint8_t>(k);
        d->stack[depth++] = first;
        const int rc = put_string(out, d->stack, depth);
        if (rc) return rc;
        // A full table takes no more entries: codes go on naming the strings it has until a clear code.
        if (next < kLzwCodes) {
            d->prefix[next] = static_cast<uint16_t>(previous);
            d->suffix[next] = first;
            ++next;
            if (next == limit && n < kMaxCodeBits) {
                ++n;
                limit <<= 1;
            }
        }
        previous = code;
    }
    skip_sub_blocks(reader);
    return kOk;
}
