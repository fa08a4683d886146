/*
 * Runs ADD, SUBTRACT, AVERAGE and OVERLAY as typed command lines on pairs of small images and
 * compares the result bytes with ones computed here independently. The previous image is the left
 * operand or the base, and the current one is the right operand or the overlay. Text output, the
 * result code in lastResult_ and the origin settings are checked as well. Refusals are recognised
 * by the current buffer record staying at the same address.
 */
#include "ops/arithmetic.h"

#include <string>

#include "ops_fixture.h"

namespace {

using ops_test::Bytes;
using ops_test::Picture;

class ArithmeticTest : public ops_test::OpsTest {
  protected:
    // Loads the previous image, then the current one.
    void load_pair(const Picture& previous, const Picture& current) {
        // The second load pushes the first image into the previous buffer, so swapping these calls
        // would swap the operands.
        load(previous);
        load(current);
    }
};

const std::string kLoss = "Warning: Probable information loss.\r\n";
// Whole output is compared with this only for images of a few lines, since taller ones print line
// numbers between the two parts.
const std::string kDone = "Working...\r\n\rDone.    \r\n";

TEST_F(ArithmeticTest, BytewiseResults) {
    const struct {
        const char* line;
        uint8_t previous, current, result;
        bool warns;
    } cases[] = {
        {"add", 200, 100, 255, true},       {"add w", 200, 100, 44, false},  {"add", 100, 155, 255, false},
        {"add wrap", 255, 255, 254, false}, {"add x", 200, 100, 255, true},  {"subtract", 50, 80, 0, true},
        {"subtract w", 50, 80, 226, false}, {"subtract", 80, 50, 30, false}, {"subtract", 7, 7, 0, false},
        {"average", 255, 254, 254, false},  {"average", 1, 0, 0, false},     {"average", 0, 255, 127, false},
    };
    // SUBTRACT takes the current image from the previous one: 50 - 80 is -30, clamped to 0 with a
    // warning or wrapped to 226 without one. ADD gives 300 for 200 and 100, so 255 or, wrapped,
    // 300 - 256 = 44. A sum of exactly 255 loses nothing and does not warn. An argument that is
    // not a form of WRAP, such as x, leaves clamping on.
    for (const auto& c : cases) {
        load_pair(Picture{1, 1, 0, {Bytes{c.previous}}}, Picture{1, 1, 0, {Bytes{c.current}}});
        EXPECT_EQ(run(c.line), kDone + (c.warns ? kLoss : "")) << c.line;
        EXPECT_EQ(current().planes[0], Bytes{c.result}) << c.line;
    }
}

// Each byte from the previous image a and the current one b, worked out on its own.
Picture combined(const Picture& a, const Picture& b, int (*rule)(int, int)) {
    // The copy supplies the size and flags of the expected picture; its bytes are then
    // overwritten.
    Picture out = b;
    for (size_t p = 0; p < a.planes.size(); ++p)
        for (size_t i = 0; i < a.planes[p].size(); ++i)
            out.planes[p][i] = static_cast<uint8_t>(rule(a.planes[p][i], b.planes[p][i]));
    return out;
}

TEST_F(ArithmeticTest, WholeImagesInBothRasterDirections) {
    const struct {
        const char* line;
        int (*rule)(int, int);
    } ops[] = {
        {"add", [](int a, int b) { return std::min(a + b, 255); }},
        {"add w", [](int a, int b) { return (a + b) & 255; }},
        {"subtract", [](int a, int b) { return std::max(a - b, 0); }},
        {"subtract w", [](int a, int b) { return (a - b) & 255; }},
        {"average", [](int a, int b) { return (a + b) / 2; }},
    };
    // Five operations, two directions and two depths make 20 cases, and with a new seed for each
    // picture the seeds run from 10 to 49.
    unsigned seed = 10;
    for (const auto& op : ops)
        for (const uint8_t flags : {uint8_t{0}, kFlagBottomUp})
            for (const int planes : {1, 3}) {
                Picture a = ops_test::random_picture(13, 7, planes, seed++);
                Picture b = ops_test::random_picture(13, 7, planes, seed++);
                // Both pictures need the same direction, or the command would refuse the pair.
                a.flags = b.flags = flags;
                load_pair(a, b);
                run(op.line);
                // This has to come before UNDO runs, because lastResult_ holds the code of the
                // latest line only.
                ASSERT_EQ(lastResult_, 0) << op.line;
                EXPECT_TRUE(current() == combined(a, b, op.rule)) << op.line;
                // UNDO brings back the image that was current before the command.
                run("undo");
                EXPECT_TRUE(current() == b) << op.line;
            }
}

TEST_F(ArithmeticTest, RefusalsLeaveTheBuffers) {
    Picture a = ops_test::random_picture(5, 4, 1, 30);
    Picture b = ops_test::random_picture(5, 4, 1, 31);
    b.flags = kFlagBottomUp;
    load_pair(a, b);
    // A command that goes ahead puts its result in another record, so an unchanged address means
    // the buffers were not exchanged.
    const ImageBuffer* record = &img_new();
    for (const char* line : {"add", "subtract w", "average"}) {
        EXPECT_EQ(run(line), "To perform this operation, images in both buffers must be of same\r\n"
                             "size, depth, and raster direction.  Use CLIP, RESCALE, REVERSE, GRAY\r\n"
                             "and/or COLOR as necessary to accomplish this.\r\n")
            << line;
        EXPECT_EQ(&img_new(), record);
    }
    // Assigning the flags also clears the bottom-up bit, so the directions now agree and mapping
    // is the only ground left for refusal.
    img_new().flags = kFlagMapped;
    for (const char* line : {"add", "subtract", "average"})
        EXPECT_EQ(run(line), "This process cannot be performed on mapped images.\r\n"
                             "Use the UNMAP or GRAY commands and try again.\r\n")
            << line;
    // A mapped previous image is not refused: only the current one is looked at.
    img_new().flags = 0;
    img_old().flags = kFlagMapped;
    run("add");
    EXPECT_EQ(lastResult_, 0);
}

TEST_F(ArithmeticTest, WarningsEmptyImagesAndPendingTransforms) {
    // With one image loaded the previous buffer is empty, which gives code 7 for each operation.
    load(ops_test::random_picture(2, 2, 1, 40));
    for (const char* line : {"add", "subtract", "average"}) {
        run(line);
        EXPECT_EQ(lastResult_, 7) << line;
    }
    load(ops_test::random_picture(2, 2, 1, 41));
    // The warning is 37 characters long; progress text follows it and is not compared. ADD accepts
    // w and finds x surplus, while AVERAGE takes no argument at all.
    EXPECT_EQ(run("add w x").substr(0, 37), "Warning: Command arguments ignored.\r\n");
    EXPECT_EQ(run("average x").substr(0, 37), "Warning: Command arguments ignored.\r\n");
    // A pending transform stops the command with code 8 before it touches either buffer.
    g_point.transformPending = 1;
    const ImageBuffer* record = &img_new();
    run("subtract");
    EXPECT_EQ(lastResult_, 8);
    EXPECT_EQ(&img_new(), record);
}

// The base with the overlay pasted at (x, y) where its byte is above the threshold (all of it for -1).
Picture pasted(const Picture& base, const Picture& overlay, int x, int y, int threshold) {
    Picture out = base;
    for (size_t p = 0; p < base.planes.size(); ++p)
        for (int j = 0; j < overlay.height; ++j)
            for (int k = 0; k < overlay.width; ++k) {
                const uint8_t v = overlay.planes[p][j * overlay.width + k];
                // Only -1 switches the test off. Any other negative value still compares, but
                // every byte is above it, so -7 pastes everything too; 255 pastes nothing, as no
                // byte is greater.
                if (threshold == -1 || v > threshold) out.planes[p][(y + j) * base.width + x + k] = v;
            }
    return out;
}

TEST_F(ArithmeticTest, OverlayPastesAtTheOrigin) {
    const Picture base = ops_test::random_picture(320, 200, 3, 50);
    const Picture overlay = ops_test::random_picture(100, 50, 3, 51);
    const struct {
        const char* line;
        int x, y, t;
    } cases[] = {
        {"overlay 10 20", 10, 20, -1},  {"overlay 220 150", 220, 150, -1}, {"overlay 0 0 0", 0, 0, 0},
        {"overlay 3 4 128", 3, 4, 128}, {"overlay 1 1 255", 1, 1, 255},    {"overlay 5 6 -7", 5, 6, -7},
    };
    // Without a third argument T is -1. The origin 220, 150 is the last one that fits: 220 + 100 =
    // 320 and 150 + 50 = 200.
    for (const auto& c : cases) {
        load_pair(base, overlay);
        const std::string out = run(c.line);
        ASSERT_EQ(lastResult_, 0) << c.line;
        const std::string head =
            "X=" + std::to_string(c.x) + ", Y=" + std::to_string(c.y) + ", T=" + std::to_string(c.t) + "\r\n";
        // The 12 extra characters are the "Working..." line. Line numbers come after it for images
        // this tall, so the rest is left out of the comparison.
        EXPECT_EQ(out.substr(0, head.size() + 12), head + "Working...\r\n") << c.line;
        EXPECT_TRUE(current() == pasted(base, overlay, c.x, c.y, c.t)) << c.line;
        // An overlay that succeeds leaves both origins at 0, even when they were given as
        // arguments.
        EXPECT_EQ(g_settings.xOrigin, 0);
        EXPECT_EQ(g_settings.yOrigin, 0);
        EXPECT_TRUE(previous() == overlay);
        // The buffers have rotated: the overlay is now the previous image and the base lies in the
        // temporary record.
        EXPECT_TRUE(picture_of(img_temp()) == base);
    }
}

// Columns and lines past 32767 are origins like any other, from the arguments or from the settings.
TEST_F(ArithmeticTest, OverlayReachesTheEndOfAWideBase) {
    const Picture base = ops_test::random_picture(40000, 3, 1, 56);
    const Picture overlay = ops_test::random_picture(10, 2, 1, 57);
    load_pair(base, overlay);
    // 39990 + 10 = 40000 ends exactly at the right edge; one column more, tried last, is refused.
    EXPECT_EQ(run("overlay 39990 1"), "X=39990, Y=1, T=-1\r\n" + kDone);
    EXPECT_TRUE(current() == pasted(base, overlay, 39990, 1, -1));
    load_pair(base, overlay);
    // The setting has to be read back as unsigned, since 39989 taken as a signed 16-bit number
    // would be negative and out of bounds.
    run("set xorigin 39989");
    EXPECT_EQ(run("overlay"), "X=39989, Y=0, T=-1\r\n" + kDone);
    EXPECT_TRUE(current() == pasted(base, overlay, 39989, 0, -1));
    load_pair(base, overlay);
    EXPECT_EQ(run("overlay 39991 0"), "X=39991, Y=0, T=-1\r\nOverlay exceeds bounds of base image.\r\n");
}

TEST_F(ArithmeticTest, OverlayTakesTheOriginSettingsWithoutArguments) {
    const Picture base = ops_test::random_picture(7, 5, 1, 52);
    const Picture overlay = ops_test::random_picture(3, 2, 1, 53);
    load_pair(base, overlay);
    g_settings.xOrigin = 4;
    g_settings.yOrigin = 3;
    EXPECT_EQ(run("overlay"), "X=4, Y=3, T=-1\r\n" + kDone);
    EXPECT_TRUE(current() == pasted(base, overlay, 4, 3, -1));
    load_pair(base, overlay);
    // A single argument replaces x alone and y still comes from the setting, so the paste lands at
    // (1, 2).
    g_settings.yOrigin = 2;
    run("overlay 1");
    EXPECT_TRUE(current() == pasted(base, overlay, 1, 2, -1));
    load_pair(base, overlay);
    EXPECT_EQ(run("overlay 0 0 -1 9"), "X=0, Y=0, T=-1\r\nWarning: Command arguments ignored.\r\n" + kDone);
}

// Bounds are checked without 16-bit wrapping: a negative origin is outside the base as much as one beyond
// 65535. The settings keep the 16-bit pattern of the arguments, as SET would store them.
TEST_F(ArithmeticTest, OverlayRefusalsKeepTheOriginsFromTheArguments) {
    Picture base = ops_test::random_picture(320, 200, 1, 54);
    Picture overlay = ops_test::random_picture(100, 50, 1, 55);
    load_pair(base, overlay);
    const ImageBuffer* record = &img_new();
    const struct {
        const char* line;
        uint16_t x, y;
    } outside[] = {
        {"overlay 300 0", 300, 0},   {"overlay 0 151", 0, 151},    {"overlay -1 0", 65535, 0},
        {"overlay 0 -10", 0, 65526}, {"overlay 70000 0", 4464, 0}, {"overlay -65535 0", 1, 0},
    };
    // In 16 bits 70000 becomes 70000 - 65536 = 4464 and -10 becomes 65526. The telling case is
    // -65535, which is stored as 1: at column 1 the overlay would fit, so the refusal shows that
    // the bounds are checked on the full value.
    for (const auto& c : outside) {
        const std::string out = run(c.line);
        // Skips the first line, which reports the origin and threshold, and compares all that
        // follows.
        EXPECT_EQ(out.substr(out.find("\r\n") + 2), "Overlay exceeds bounds of base image.\r\n") << c.line;
        EXPECT_EQ(g_settings.xOrigin, c.x) << c.line;
        EXPECT_EQ(g_settings.yOrigin, c.y) << c.line;
        EXPECT_EQ(&img_new(), record);
    }
    // The origins are stored before the pending transform is noticed, so xOrigin is 1 although the
    // command stops with code 8.
    g_point.transformPending = 1;
    run("overlay 1 2");
    EXPECT_EQ(lastResult_, 8);
    EXPECT_EQ(g_settings.xOrigin, 1);
    EXPECT_EQ(&img_new(), record);
}

// Planes are pasted onto the planes of the same number, so the pair must agree in depth, raster direction
// and mapping; a pair that does not is refused with the buffers as they were.
TEST_F(ArithmeticTest, OverlayRefusesPairsOfDifferentKinds) {
    const struct {
        int basePlanes;
        uint8_t baseFlags;
        int overlayPlanes;
        uint8_t overlayFlags;
    } pairs[] = {
        {3, 0, 1, 0},           {1, 0, 3, 0},           {1, 0, 1, kFlagBottomUp}, {1, kFlagBottomUp, 1, 0},
        {1, kFlagMapped, 1, 0}, {1, 0, 1, kFlagMapped},
    };
    // A 4 x 4 overlay at (1, 1) lies well inside the 8 x 8 base, so bounds cannot be what refuses
    // these pairs.
    for (const auto& p : pairs) {
        Picture base = ops_test::random_picture(8, 8, p.basePlanes, 60);
        base.flags = p.baseFlags;
        Picture overlay = ops_test::random_picture(4, 4, p.overlayPlanes, 61);
        overlay.flags = p.overlayFlags;
        load_pair(base, overlay);
        const ImageBuffer* record = &img_new();
        EXPECT_EQ(run("overlay 1 1"), "X=1, Y=1, T=-1\r\n"
                                      "Overlay and base image must be of same depth, raster direction and\r\n"
                                      "mapping.  Use REVERSE, GRAY, COLOR or UNMAP as necessary.\r\n");
        EXPECT_EQ(&img_new(), record);
        EXPECT_TRUE(current() == overlay);
    }
    // Two mapped images share the one palette, so their indexes may be pasted.
    Picture base = ops_test::random_picture(8, 8, 1, 62);
    Picture overlay = ops_test::random_picture(4, 4, 1, 63);
    base.flags = overlay.flags = kFlagMapped | kFlagBottomUp;
    load_pair(base, overlay);
    run("overlay 2 3");
    EXPECT_TRUE(current() == pasted(base, overlay, 2, 3, -1));
}

TEST_F(ArithmeticTest, OverlayWithAnEmptyImageGivesSeven) {
    load(ops_test::random_picture(4, 4, 1, 70));
    run("overlay");
    EXPECT_EQ(lastResult_, 7);
    // Before the swap the base is the missing image; after it the overlay is. Either one gives
    // code 7.
    swap_old_new();
    run("overlay");
    EXPECT_EQ(lastResult_, 7);
}

} // namespace
