// The netpbm files beyond grey and pixel maps of byte samples: bit maps (P1, P4), raw samples of any maximum
// (two bytes each, most significant first, above 255) and PAM (P7) with its grey, colour and alpha tuples.
#include "formats/ppm_reader.h"

#include <cstring>

#include "core/arena.h"
#include "formats/alpha.h"
#include "store/file_slot.h"

namespace {

constexpr size_t kWordRoom = 32;

// PAM's tuple types by name, and the depth each must have; an absent TUPLTYPE goes by the depth alone.
struct TupleType {
    const char* name;
    uint32_t depth;
};
constexpr TupleType kTupleTypes[] = {
    {"GRAYSCALE", 1},           {"BLACKANDWHITE", 1}, {"GRAYSCALE_ALPHA", 2},
    {"BLACKANDWHITE_ALPHA", 2}, {"RGB", 3},           {"RGB_ALPHA", 4},
};

// Planes and spreader of pixels of depth byte samples: grey, grey and alpha, colour, colour and alpha.
struct SampleLayout {
    uint8_t planes;
    PixelSpread spread;
};
constexpr SampleLayout kLayouts[5] = {
    {0, nullptr}, {1, spread_plane<1>}, {1, spread_grey_alpha}, {3, spread_rgb}, {3, spread_rgba},
};

// A header word: the characters up to white space, the one that ends it consumed (*end). Longer words are
// cut, which no keyword survives.
int read_word(int slot, char* word, int* end) {
    int c = ppm_next_char(slot);
    while (ppm_is_space(c))
        c = ppm_next_char(slot);
    if (c < 0) return kErrEof;
    size_t n = 0;
    for (; c >= 0 && !ppm_is_space(c); c = fs_getc(slot))
        if (n + 1 < kWordRoom) word[n++] = static_cast<char>(c);
    word[n] = '\0';
    *end = c;
    return kOk;
}

int read_tuple_type(int slot, uint32_t* depth) {
    char word[kWordRoom];
    int end = 0;
    const int rc = read_word(slot, word, &end);
    if (rc) return rc;
    for (const TupleType& t : kTupleTypes)
        if (std::strcmp(word, t.name) == 0) {
            *depth = t.depth;
            return kOk;
        }
    return kErrFormat;
}

// The line that ENDHDR ends runs to its line feed; the raster follows it.
int finish_header_line(int slot, int end) {
    while (end >= 0 && end != '\n')
        end = fs_getc(slot);
    return end < 0 ? kErrEof : kOk;
}

int read_pam_fields(PpmReader& r, uint32_t* tupleDepth) {
    struct Field {
        const char* keyword;
        uint32_t* value;
    };
    const Field fields[] = {
        {"WIDTH", &r.width}, {"HEIGHT", &r.height}, {"DEPTH", &r.depth}, {"MAXVAL", &r.maximum}};
    bool seen[4] = {};
    for (;;) {
        char word[kWordRoom];
        int end = 0;
        int rc = read_word(r.slot, word, &end);
        if (rc) return rc;
        if (std::strcmp(word, "ENDHDR") == 0) {
            rc = finish_header_line(r.slot, end);
            if (rc) return rc;
            return seen[0] && seen[1] && seen[2] && seen[3] ? kOk : kErrFormat;
        }
        if (std::strcmp(word, "TUPLTYPE") == 0) {
            rc = read_tuple_type(r.slot, tupleDepth);
            if (rc) return rc;
            continue;
        }
        size_t i = 0;
        while (i < 4 && std::strcmp(word, fields[i].keyword) != 0)
            ++i;
        if (i == 4) return kErrFormat;
        rc = ppm_read_number(r.slot, fields[i].value);
        if (rc) return rc;
        seen[i] = true;
    }
}

} // namespace

int pam_read_header(PpmReader& r) {
    uint32_t tupleDepth = 0;
    const int rc = read_pam_fields(r, &tupleDepth);
    if (rc) return rc;
    if (r.depth < 1 || r.depth > 4 || (tupleDepth != 0 && tupleDepth != r.depth)) return kErrFormat;
    r.planes = kLayouts[r.depth].planes;
    return kOk;
}

int ppm_prepare_samples(PpmReader& r) {
    r.sampleBytes = r.maximum > 255 ? 2 : 1;
    r.spread = kLayouts[r.depth].spread;
    for (uint32_t v = 0; v < 256; ++v)
        r.byteScale[v] = ppm_scale(v, r.maximum);
    r.scaled = static_cast<uint8_t*>(mem_alloc(static_cast<size_t>(g_slots[r.slot].recordSize)));
    return r.scaled ? kOk : kErrMemory;
}

// Pieces of whole pixels that fit the slot's record, each scaled into bytes and then spread.
int ppm_read_scaled_row(const PpmReader& r, uint8_t* const* lines) {
    const uint32_t pixelBytes = r.depth * r.sampleBytes;
    const uint32_t fit = static_cast<uint32_t>(g_slots[r.slot].recordSize) / pixelBytes;
    const uint32_t piece = fit > 0 ? fit : 1;
    for (uint32_t x = 0; x < r.width;) {
        const uint32_t n = r.width - x < piece ? r.width - x : piece;
        const long want = static_cast<long>(n * pixelBytes);
        if (fs_read(r.slot, want) < want) return kErrEof;
        const uint8_t* in = fs_current(r.slot);
        const size_t samples = size_t{n} * r.depth;
        if (r.sampleBytes == 1) {
            for (size_t i = 0; i < samples; ++i)
                r.scaled[i] = r.byteScale[in[i]];
        } else {
            for (size_t i = 0; i < samples; ++i)
                r.scaled[i] = ppm_scale(uint32_t{in[2 * i]} << 8 | in[2 * i + 1], r.maximum);
        }
        r.spread(r.scaled, n, lines, x);
        x += n;
    }
    return kOk;
}

// Each pixel is a "0" or a "1", with white space and comments allowed between them but not needed.
int pbm_read_plain_row(const PpmReader& r, uint8_t* const* lines) {
    for (uint32_t x = 0; x < r.width; ++x) {
        int c = ppm_next_char(r.slot);
        while (ppm_is_space(c))
            c = ppm_next_char(r.slot);
        if (c < 0) return kErrEof;
        if (c != '0' && c != '1') return kErrFormat;
        lines[0][x] = c == '1' ? 0 : 255;
    }
    return kOk;
}

// Eight pixels a byte, the first in the most significant bit; a row fills whole bytes.
int pbm_read_raw_row(const PpmReader& r, uint8_t* const* lines) {
    const uint32_t rowBytes = (r.width + 7) / 8;
    const uint32_t record = static_cast<uint32_t>(g_slots[r.slot].recordSize);
    for (uint32_t b = 0; b < rowBytes;) {
        const uint32_t n = rowBytes - b < record ? rowBytes - b : record;
        if (fs_read(r.slot, n) < static_cast<long>(n)) return kErrEof;
        const uint8_t* in = fs_current(r.slot);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t bit = 0; bit < 8 && (b + i) * 8 + bit < r.width; ++bit)
                lines[0][(b + i) * 8 + bit] = (in[i] >> (7 - bit) & 1) ? 0 : 255;
        b += n;
    }
    return kOk;
}
