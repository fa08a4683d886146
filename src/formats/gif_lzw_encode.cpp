#include "formats/gif_lzw_encode.h"

#include <cstring>

#include "core/command.h"
#include "store/file_slot.h"

namespace {

constexpr uint8_t kMaxCodeBits = 12;
constexpr uint16_t kFullBlock = 255;
constexpr uint32_t kSlotCodeBits = 12; // the code's bits in a slot, below the string's key
constexpr uint32_t kSlotCodeMask = (1u << kSlotCodeBits) - 1;
constexpr uint32_t kHashShift = 32 - 13; // the top 13 bits of a product pick one of the 8,192 slots
static_assert(kLzwHashSlots == 1 << (32 - kHashShift));

// Secondary hash steps: the 256 smallest odd primes. Every step is odd, so a probe sequence visits all
// 8,192 slots before it repeats.
struct StepTable {
    uint16_t step[256];
};

constexpr StepTable make_steps() {
    StepTable t{};
    int count = 0;
    for (uint16_t candidate = 3; count < 256; candidate += 2) {
        bool prime = true;
        for (uint16_t d = 3; d * d <= candidate && prime; d += 2)
            prime = candidate % d != 0;
        if (prime) t.step[count++] = candidate;
    }
    return t;
}

constexpr StepTable kSteps = make_steps();
static_assert(kSteps.step[0] == 3 && kSteps.step[1] == 5 && kSteps.step[255] == 1621);

void reset(LzwEncoder& e) {
    e.n = static_cast<uint8_t>(e.m + 1);
    e.limit = static_cast<uint16_t>(1u << e.n);
    e.clear = static_cast<uint16_t>(1u << e.m);
    e.end = static_cast<uint16_t>(e.clear + 1);
    e.next = static_cast<uint16_t>(e.clear + 2);
    std::memset(e.slots, 0, sizeof e.slots);
}

// Writes the full sub-block with its length byte and starts the next one at the new write position.
int write_block(LzwEncoder& e) {
    e.block[0] = static_cast<uint8_t>(kFullBlock);
    if (fs_write(e.slot, kFullBlock + 1) != kFullBlock + 1) return kErrFileIo;
    e.block = fs_current(e.slot);
    e.blockCount = 0;
    return kOk;
}

// Moves the accumulator's low byte into the sub-block, which goes out with its length byte once it is full.
inline int put_byte(LzwEncoder& e) {
    e.block[1 + e.blockCount++] = static_cast<uint8_t>(e.accumulator);
    e.accumulator >>= 8;
    e.pending -= 8;
    return e.blockCount < kFullBlock ? kOk : write_block(e);
}

inline int emit(LzwEncoder& e, uint32_t code) {
    e.accumulator |= code << e.pending;
    e.pending += e.n;
    while (e.pending >= 8) {
        const int rc = put_byte(e);
        if (rc) return rc;
    }
    return kOk;
}

// The code of the string prefix + c, or 0 with *slot the empty slot where that string would go. The first
// slot tried is the top 13 bits of the 20-bit key times a large odd constant (2^32 divided by the golden
// ratio), which spreads neighbouring keys over the whole table; a sum of prefix and pixel times 40 started
// only every eighth slot, and the strings there took several probes each to find.
inline uint16_t find_string(const LzwEncoder& e, uint32_t prefix, uint32_t c, uint32_t* slot) {
    const uint32_t key = prefix << 8 | c;
    uint32_t h = key * 2654435761u >> kHashShift;
    const uint32_t step = kSteps.step[(prefix ^ c) & 0xFF];
    while (e.slots[h] != 0) {
        if (e.slots[h] >> kSlotCodeBits == key) return static_cast<uint16_t>(e.slots[h] & kSlotCodeMask);
        h = (h + step) % kLzwHashSlots;
    }
    *slot = h;
    return 0;
}

} // namespace

int lzw_encode_start(LzwEncoder* e, int slot, uint8_t m) {
    e->m = m;
    e->slot = slot;
    e->block = fs_current(slot);
    e->blockCount = 0;
    e->accumulator = 0;
    e->pending = 0;
    reset(*e);
    e->prefix = -1;
    return emit(*e, e->clear);
}

int lzw_encode_row(LzwEncoder* e, const uint8_t* row, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t c = row[x];
        if (e->prefix < 0) {
            e->prefix = static_cast<int16_t>(c);
            continue;
        }
        const uint32_t prefix = static_cast<uint32_t>(e->prefix);
        uint32_t slot = 0;
        const uint16_t known = find_string(*e, prefix, c, &slot);
        if (known) {
            e->prefix = static_cast<int16_t>(known);
            continue;
        }
        int rc = emit(*e, prefix);
        if (rc) return rc;
        // Code 4096, which would not fit its slot, fills the table, and the clear code below empties it at
        // once.
        if (e->next <= kSlotCodeMask) e->slots[slot] = (prefix << 8 | c) << kSlotCodeBits | e->next;
        ++e->next;
        // The code just assigned needs one more bit. At 12 bits the table is full: a decoder, which makes its
        // entries one code later, has just made entry 4095, so the clear code follows at once.
        if (e->next > e->limit) {
            if (e->n < kMaxCodeBits) {
                ++e->n;
                e->limit = static_cast<uint16_t>(e->limit * 2);
            } else {
                rc = emit(*e, e->clear);
                if (rc) return rc;
                reset(*e);
            }
        }
        e->prefix = static_cast<int16_t>(c);
    }
    return kOk;
}

int lzw_encode_finish(LzwEncoder* e) {
    int rc = kOk;
    if (e->prefix >= 0) {
        rc = emit(*e, static_cast<uint32_t>(e->prefix));
        if (rc) return rc;
        // A decoder makes a table entry on this code too, and when that entry fills the current code size it
        // reads the end code one bit wider; writing it narrower would leave a decoder short of a bit whenever
        // the end code finishes a byte.
        if (e->next == e->limit && e->n < kMaxCodeBits) ++e->n;
    }
    rc = emit(*e, e->end);
    if (rc) return rc;
    while (e->pending > 0) {
        rc = put_byte(*e);
        if (rc) return rc;
    }
    // The last sub-block, when it holds data, and the terminating empty one go out together.
    long length = 1;
    if (e->blockCount > 0) {
        e->block[0] = static_cast<uint8_t>(e->blockCount);
        length = e->blockCount + 2;
    }
    e->block[length - 1] = 0;
    return fs_write(e->slot, length) == length ? kOk : kErrFileIo;
}
