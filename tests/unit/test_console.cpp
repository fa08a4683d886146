/*
 * Checks the formatter behind console output by comparing complete strings, then the switch that
 * silences the console. Its conversions resemble those of printf but differ in places: plain
 * integers are read as 16 bits, hexadecimal comes out in capitals, and precision on an integer
 * places a decimal point.
 */
#include "core/console.h"

#include <gtest/gtest.h>

#include <string>

#include "console_capture.h"

namespace {

template <class... A> std::string fmt(const char* format, const A&... a) {
    char out[256];
    buf_print(out, sizeof out, format, a...);
    return out;
}

TEST(Formatter, WidthsPaddingAndJustification) {
    EXPECT_EQ(fmt("%5d", -42), "  -42");
    // Zeros go between the sign and the digits, and the sign counts towards the width. Left
    // justification overrides them.
    EXPECT_EQ(fmt("%05d", -42), "-0042");
    EXPECT_EQ(fmt("%-5d|", 42), "42   |");
    EXPECT_EQ(fmt("%-05d|", 42), "42   |");
    EXPECT_EQ(fmt("%5%"), "    %");
    EXPECT_EQ(fmt("%%"), "%");
    EXPECT_EQ(fmt("%*d", 4, 7), "   7");
    // A negative width taken from an argument means left justification.
    EXPECT_EQ(fmt("%*d|", -4, 7), "7   |");
}

TEST(Formatter, StringsAndPrecision) {
    EXPECT_EQ(fmt("%-12.12s|", "ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKL|");
    EXPECT_EQ(fmt("%-12.12s|", "ABC"), "ABC         |");
    EXPECT_EQ(fmt("%.*s", 2, "XYZ"), "XY");
    EXPECT_EQ(fmt("%s", static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(fmt("%c%c", 'O', 'K'), "OK");
}

TEST(Formatter, BasesAndArgumentWidths) {
    EXPECT_EQ(fmt("%x", 255), "FF");
    EXPECT_EQ(fmt("%b", 5), "101");
    EXPECT_EQ(fmt("%o", 8), "10");
    EXPECT_EQ(fmt("%lu", 100000), "100000");
    EXPECT_EQ(fmt("%D", 100000), "100000");
    EXPECT_EQ(fmt("%X", 0x12345678), "12345678");
    // A plain conversion reads 16 bits: sign-extended when signed, zero-extended otherwise.
    EXPECT_EQ(fmt("%d", 100000), "-31072");
    EXPECT_EQ(fmt("%u", -5), "65531");
    EXPECT_EQ(fmt("%d", 65535), "-1");
    EXPECT_EQ(fmt("%ld", -1), "-1");
    EXPECT_EQ(fmt("%lu", 0xFFFFFFFFu), "4294967295");
    EXPECT_EQ(fmt("%d", 0), "0");
}

TEST(Formatter, PrecisionPlacesADecimalPoint) {
    // Precision counts the digits after the point, with zeros filled in: 5 becomes 0.05.
    EXPECT_EQ(fmt("%.2d", 5), "0.05");
    EXPECT_EQ(fmt("%.2d", -1234), "-12.34");
    EXPECT_EQ(fmt("%.0d", 7), "7.");
    EXPECT_EQ(fmt("%.3d", 12345), "12.345");
    EXPECT_EQ(fmt("%8.1d|", 123), "    12.3|");
}

TEST(Formatter, MissingArgumentsReadAsZeroOrEmpty) {
    EXPECT_EQ(fmt("%d %s|"), "0 |");
}

TEST(Formatter, NumToText) {
    char out[40];
    // A negative base reads the value as signed; a positive one reads the same 32 bits as
    // unsigned.
    num_to_text(static_cast<uint32_t>(-255), out, -16);
    EXPECT_STREQ(out, "-FF");
    num_to_text(0, out, 2);
    EXPECT_STREQ(out, "0");
    num_to_text(0x80000000u, out, 10);
    EXPECT_STREQ(out, "2147483648");
}

TEST(Console, NothingReachesTheConsoleWhileOutputIsOff) {
    ConsoleCapture capture;
    g_console.outputEnabled = false;
    con_print("hidden %d\r\n", 1);
    // The flag is global, so it must be on again before the text that should be captured.
    g_console.outputEnabled = true;
    con_print("shown\r\n");
    EXPECT_EQ(capture.take(), "shown\r\n");
}

} // namespace
