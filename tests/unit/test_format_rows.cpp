// NEW's plane files as the format driver fills them: rows in any order through the sink.
#include "formats/format_rows.h"

#include "format_support.h"

using namespace format_test;

namespace {

class FormatRowsTest : public FormatTest {};

TEST_F(FormatRowsTest, SinkTakesRowsInAnyOrderAndRowsLeftOutReadAsZeros) {
    const struct {
        const char* what;
        std::vector<uint32_t> order;
    } cases[] = {
        {"in order", {0, 1, 2, 3}},
        {"backwards", {3, 2, 1, 0}},
        {"by passes", {0, 2, 1, 3}},
        {"rows 1 and 2 never written", {3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(rotate_buffers(), 0);
        ImageBuffer& img = img_new();
        // Keeps the record's own name and file base and describes three planes of 5 x 4 bytes,
        // matching the 20 bytes expected below.
        img = ImageBuffer{img.roleName, img.fileBase, 0, 3, 5, 4};
        RowSink sink;
        ASSERT_EQ(sink_open(&sink, img), 0);
        for (const uint32_t row : c.order) {
            // One line pointer per plane comes back. sink_write takes no row number, so each row
            // has to be filled and written before the next is asked for.
            uint8_t* const* lines = sink_row(&sink, row);
            ASSERT_NE(lines, nullptr);
            for (int p = 0; p < 3; ++p)
                std::memset(lines[p], static_cast<int>(10 * p + row + 1), 5);
            ASSERT_EQ(sink_write(&sink), 0);
        }
        sink_close(&sink);
        for (int p = 0; p < 3; ++p) {
            // Starting from zeros covers the rows left out: in the last case plane 1 holds 11 in
            // row 0, 14 in row 3 and zeros between.
            Bytes expected(20, 0);
            for (const uint32_t row : c.order)
                std::fill(expected.begin() + 5 * row, expected.begin() + 5 * (row + 1), 10 * p + row + 1);
            EXPECT_EQ(new_plane(p), expected) << "plane " << p;
        }
    }
}

} // namespace
