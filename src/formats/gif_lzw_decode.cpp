#include "formats/gif_lzw_decode.h"

#include <cstring>

#include "core/command.h"
#include "store/file_slot.h"

namespace {

constexpr uint32_t kMinCodeSizeLow = 2;
constexpr uint32_t kMinCodeSizeHigh = 8;
constexpr uint32_t kMaxCodeBits = 12;
constexpr uint32_t kFullBits = 56; // bytes are taken one by one while no more bits than this are held

struct SubBlock {
    const uint8_t* data;
    uint32_t length; // 0: the data is over
};

// The next sub-block. Its length byte of 0, the end of the file, or a sub-block that the file cuts short
// (whose partial bytes are dropped) ends the data.
SubBlock next_sub_block(LzwCodeReader& r) {
    if (r.ended) return {r.block, 0};
    const int length = fs_getc(r.slot);
    if (length <= 0 || fs_read(r.slot, length) < length) {
        r.ended = true;
        return {r.block, 0};
    }
    std::memcpy(r.block, fs_current(r.slot), static_cast<size_t>(length));
    return {r.block, static_cast<uint32_t>(length)};
}

// Bits taken from the sub-blocks and not yet used by codes, least significant first, and the bytes of the
// current sub-block not yet taken. A local record of the decoding loop: apart from the decoder, whose tables
// the loop writes byte by byte, it can stay in registers.
struct CodeBits {
    uint64_t bits;
    uint32_t count;
    const uint8_t* data;
    uint32_t left;
};

// The next 8 bytes as a little-endian number (the compiler makes this one load where it can).
inline uint64_t le64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// The next code of n bits, or endCode once no whole code is left. While the sub-block holds 8 bytes more,
// every code tops the bits up to at least 56 without a branch: the bytes of the word beyond those taken land
// above the count, where the next top-up puts the same bytes again. Only near the end of a sub-block are
// bytes taken one by one.
inline uint32_t read_code(CodeBits& b, LzwCodeReader& r, uint32_t n, uint32_t endCode) {
    if (b.left >= 8) {
        b.bits |= le64(b.data) << b.count;
        const uint32_t taken = (63 - b.count) >> 3;
        b.data += taken;
        b.left -= taken;
        b.count += 8 * taken;
    } else if (b.count < n) {
        while (b.count <= kFullBits) {
            if (b.left == 0) {
                const SubBlock s = next_sub_block(r);
                if (s.length == 0) break;
                b.data = s.data;
                b.left = s.length;
            }
            b.bits |= uint64_t{*b.data++} << b.count;
            b.count += 8;
            --b.left;
        }
        if (b.count < n) return endCode;
    }
    const uint32_t code = static_cast<uint32_t>(b.bits) & ((1u << n) - 1);
    b.bits >>= n;
    b.count -= n;
    return code;
}

// Data sub-blocks that follow the end code belong to no image; they are passed over so that none of their
// bytes is taken for the introducer of a block.
void skip_sub_blocks(LzwCodeReader& r) {
    while (!r.ended)
        next_sub_block(r);
}

struct LineOutput {
    uint8_t* line;
    uint32_t width;
    uint32_t linesLeft; // lines the image still needs
    LzwLineSink sink;
    void* context;
};

// Not a result code: the image's last line has gone out.
constexpr int kImageComplete = -1;

// A string that reaches the end of the line, from column pos: copied out piece by piece, handing each
// complete line on. Pixels beyond the image's last line belong to no row and are dropped.
int put_across(LineOutput& out, uint32_t pos, const uint8_t* string, uint32_t length) {
    while (length > 0) {
        const uint32_t room = out.width - pos;
        const uint32_t n = length < room ? length : room;
        std::memcpy(out.line + pos, string, n);
        string += n;
        length -= n;
        pos += n;
        if (pos < out.width) continue;
        pos = 0;
        const int rc = out.sink(out.context);
        if (rc) return rc;
        if (--out.linesLeft == 0) return kImageComplete;
    }
    return kOk;
}

// Stores the 8 bytes of v at p, the low byte first (the compiler makes this one store where it can).
inline void put_le64(uint8_t* p, uint64_t v) {
    for (uint32_t i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> 8 * i);
}

// Writes the string of code to dest, which has room for kHeadPixels bytes even when the string is shorter:
// its head in one store, then the pixels after the head from the last back, along the chain.
inline void write_string(const LzwDecoder& d, uint32_t code, uint8_t* dest) {
    put_le64(dest, d.head[code]);
    uint8_t* p = dest + d.length[code];
    for (uint32_t k = code, n = d.length[code]; n > kHeadPixels; --n) {
        *--p = d.suffix[k];
        k = d.prefix[k];
    }
}

// The entry previous + pixel at code next.
inline void make_entry(LzwDecoder& d, uint32_t next, uint32_t previous, uint8_t pixel) {
    const uint32_t n = d.length[previous];
    d.prefix[next] = static_cast<uint16_t>(previous);
    d.suffix[next] = pixel;
    d.length[next] = static_cast<uint16_t>(n + 1);
    d.head[next] = d.head[previous] | (n < kHeadPixels ? uint64_t{pixel} << 8 * n : 0);
}

} // namespace

int lzw_decode(LzwDecoder* d, int slot, uint8_t* line, uint32_t width, uint32_t height, LzwLineSink sink,
               void* context) {
    const int size = fs_getc(slot);
    if (size < 0) return kErrEof;
    const uint32_t m = static_cast<uint32_t>(size);
    if (m < kMinCodeSizeLow || m > kMinCodeSizeHigh) return kErrLzw;
    const uint32_t clearCode = 1u << m;
    const uint32_t endCode = clearCode + 1;
    LzwCodeReader& reader = d->reader;
    reader.slot = slot;
    reader.ended = false;
    CodeBits in{};
    LineOutput out{line, width, height, sink, context};
    for (uint32_t pixel = 0; pixel < clearCode; ++pixel) {
        d->length[pixel] = 1;
        d->head[pixel] = pixel;
    }
    // A string goes straight into the line when it and the 8-byte store of its head end before the line
    // does; one that reaches the end of the line goes through d->string instead.
    const uint32_t directEnd = width > kHeadPixels ? width - kHeadPixels : 0;

    // The decoder starts as a clear code leaves it, so a stream without a leading clear code decodes too.
    // Right after a clear there is no previous string; kNoCode marks that, and being as large as the table
    // it lets one test ask both whether there is a previous string and whether the table has room.
    constexpr uint32_t kNoCode = kLzwCodes;
    uint32_t next = clearCode + 2; // next free code
    uint32_t n = m + 1;            // code size
    uint32_t previous = kNoCode;
    uint32_t pos = 0; // pixels of the line written
    for (;;) {
        uint32_t code = read_code(in, reader, n, endCode);
        if (code == clearCode || code == endCode) {
            if (code == endCode) break;
            next = clearCode + 2;
            n = m + 1;
            previous = kNoCode;
            continue;
        }
        if (code >= next) {
            // Nothing is known after a clear, so a code that names a string is taken as pixel 0.
            if (previous == kNoCode)
                code = 0;
            else if (code > next)
                return kErrLzw;
        }
        // The entry is the previous string and the first pixel of this one, which for the code about to be
        // made is the previous string's own first pixel. Making it before the string goes out lets that code
        // go out like any other. Every entry's prefix is a code read before the entry was made, so it is
        // below the entry: a chain ends at a pixel, and the lengths kept match the chains. A full table
        // takes no more entries: codes go on naming the strings it has until a clear code. The code size
        // grows when next reaches 2^n; next meets no other power of two on its way, so the test asks for any.
        if ((previous | next) < kLzwCodes) {
            make_entry(*d, next, previous, static_cast<uint8_t>(d->head[code == next ? previous : code]));
            ++next;
            if ((next & (next - 1)) == 0 && n < kMaxCodeBits) ++n;
        }
        previous = code;
        const uint32_t length = d->length[code];
        if (pos + length <= directEnd) {
            write_string(*d, code, line + pos);
            pos += length;
            continue;
        }
        write_string(*d, code, d->string);
        const int rc = put_across(out, pos, d->string, length);
        if (rc == kImageComplete) break;
        if (rc) return rc;
        pos = (pos + length) % width;
    }
    // Whatever follows the end code or the image's last pixel, a stray code included, is no pixel of it.
    skip_sub_blocks(reader);
    return kOk;
}
