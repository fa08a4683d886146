/*
 * Drives the arena through allocation, marks, release and reset, with each test starting on a
 * fresh arena of 16 MiB. Marks are byte positions of the top: a test takes one, allocates past it
 * and hands it back, so the expected values follow from how far each request moves the top.
 */
#include "core/arena.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class ArenaTest : public ::testing::Test {
  protected:
    void SetUp() override { arena_reset(1 << 24); }
    void TearDown() override { arena_reset(); }
};

TEST_F(ArenaTest, TopStaysEven) {
    // An odd request is rounded up to an even size: 3 bytes move the top by 4.
    const size_t before = mem_mark();
    ASSERT_NE(mem_alloc(3), nullptr);
    EXPECT_EQ(mem_mark(), before + 4);
}

TEST_F(ArenaTest, ReleaseHandsOutTheSameAddressAgain) {
    mem_alloc(10);
    const size_t mark = mem_mark();
    void* first = mem_alloc(100);
    mem_alloc(50);
    mem_release(mark);
    EXPECT_EQ(mem_alloc(100), first);
}

TEST_F(ArenaTest, LargeBlocksStartOnSixteenByteBoundaries) {
    auto* start = static_cast<uint8_t*>(mem_alloc(10));
    auto* big = static_cast<uint8_t*>(mem_alloc(65535));
    // The first block leaves the top at 10; the next multiple of 16 is 16.
    EXPECT_EQ(big - start, 16);
    auto* bigger = static_cast<uint8_t*>(mem_alloc(200000));
    EXPECT_EQ((bigger - start) % 16, 0);
}

TEST_F(ArenaTest, ExhaustionAndReset) {
    EXPECT_EQ(mem_free_bytes(), uint32_t{1} << 24);
    EXPECT_EQ(mem_alloc((size_t{1} << 24) + 1), nullptr);
    auto* all = static_cast<uint8_t*>(mem_alloc(size_t{1} << 24));
    ASSERT_NE(all, nullptr);
    // Dirties the last page, so the zero read after the reset means something.
    all[(1 << 24) - 1] = 1;
    EXPECT_EQ(mem_free_bytes(), 0u);
    EXPECT_EQ(mem_alloc(1), nullptr);
    mem_reset();
    EXPECT_EQ(mem_free_bytes(), uint32_t{1} << 24);
    // Pages given back after a large command read as zeros and are usable again.
    auto* again = static_cast<uint8_t*>(mem_alloc(size_t{1} << 24));
    EXPECT_EQ(again, all);
    EXPECT_EQ(again[(1 << 24) - 1], 0);
}

TEST_F(ArenaTest, ReleaseToAMarkAboveTheTopRaisesIt) {
    mem_alloc(100);
    const size_t mark = mem_mark();
    mem_reset();
    mem_release(mark);
    EXPECT_EQ(mem_mark(), mark);
}

} // namespace
