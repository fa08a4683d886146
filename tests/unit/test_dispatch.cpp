/*
 * Feeds command lines to the interpreter and checks how they are split, substituted, looked up and
 * reported. Most tests use SET PICDIR or SET DPI as a probe, because the stored setting shows
 * exactly which token or number reached the command. Script arguments and environment variables
 * are put in place before the line runs, as substitution happens while it is parsed. The rest
 * covers cleanup after a command, and the number, keyword and progress helpers.
 */
#include "interp/dispatch.h"

#include <cstdlib>
#include <string>

#include "interp_fixture.h"
#include "store_support.h"

namespace {

class DispatchTest : public InterpTest {};

TEST(CommandLookup, AbbreviationsSelectTheEarliestRow) {
    const struct {
        const char* word;
        const char* command;
    } cases[] = {
        {"A", "ADD"},      {"B", "BRIGHTEN"},    {"C", "CALL"},     {"CAN", "CANCEL"}, {"EX", "EXIT"},
        {"GR", "GRAY"},    {"GRAYP", "GRAYPAL"}, {"MA", "MAKEPAL"}, {"MAP", "MAP"},    {"REV", "REVERSE"},
        {"SH", "SHARPEN"}, {"SHE", "SHELL"},     {"SHO", "SHOW"},   {"UNM", "UNMAP"},  {"U", "UNDO"},
        {"S", "SAVE"},     {"T", "TDIR"},        {"Q", "QUIT"},     {"L", "LIST"},     {"O", "OVERLAY"},
    };
    // The table is alphabetical and the first row beginning with the word wins: MA finds MAKEPAL
    // before MAP, while MAP no longer fits MAKEPAL. A word longer than the command name, such as
    // LOADX, matches nothing.
    for (const auto& c : cases) {
        const CommandEntry* row = find_command(c.word);
        ASSERT_NE(row, nullptr) << c.word;
        EXPECT_STREQ(row->name, c.command) << c.word;
    }
    EXPECT_EQ(find_command("LOADX"), nullptr);
    EXPECT_EQ(find_command("Z"), nullptr);
}

TEST(CommandLookup, TableIsInOrderAndComplete) {
    // Abbreviations depend on this order. The comparison is strict, so a duplicate name fails as
    // well.
    for (int i = 1; i < kCommandCount; ++i)
        EXPECT_LT(std::string(kCommandTable[i - 1].name), kCommandTable[i].name);
}

TEST_F(DispatchTest, EmptyLinesAndCommentsDoNothing) {
    for (const char* line : {"", "   ", "; just a comment", "\t ;x", "%"}) {
        EXPECT_EQ(run(line), "") << line;
        EXPECT_EQ(lastResult_, 0);
    }
}

TEST_F(DispatchTest, UnrecognisedCommandIsNotAnError) {
    EXPECT_EQ(run("loadx cat"), "Unrecognized command.\r\n");
    EXPECT_EQ(lastResult_, 0);
}

TEST_F(DispatchTest, OnlyATokenBeginningWithSemicolonStartsAComment) {
    run("set picdir x;y");
    EXPECT_STREQ(g_settings.picDir, "X;Y");
    run("set picdir a ;b");
    EXPECT_STREQ(g_settings.picDir, "A");
}

TEST_F(DispatchTest, LonePercentEndsTheLine) {
    g_settings.dpi = 300;
    // Everything from the lone percent sign on is dropped, so this runs as a bare SET, which lists
    // the settings and changes none.
    const std::string out = run("set % dpi 150");
    EXPECT_NE(out.find("DPI         = 300"), std::string::npos);
    EXPECT_EQ(g_settings.dpi, 300);
}

TEST_F(DispatchTest, ScriptArgumentsAreSubstituted) {
    const char* args[] = {"SCRIPT.GX", "pics"};
    // Element 0 is the script's own name and answers to %0, so the first real argument is %1. One
    // that was not passed becomes a single space.
    script_args_set(2, args);
    run("set picdir %1");
    EXPECT_STREQ(g_settings.picDir, "pics"); // a substituted value is not upper-cased
    run("set picdir %2");
    EXPECT_STREQ(g_settings.picDir, " ");
    run("set picdir %0");
    EXPECT_STREQ(g_settings.picDir, "SCRIPT.GX");
    run("set picdir %1abc"); // characters after the digits are ignored
    EXPECT_STREQ(g_settings.picDir, "pics");
}

TEST_F(DispatchTest, EnvironmentVariablesAreSubstitutedUnchanged) {
    setenv("GXTESTVAR", "some value;%1", 1);
    // The typed name is upper-cased before the lookup, which is why it finds GXTESTVAR. The value
    // is not scanned again: its blank, semicolon and %1 stay plain text.
    run("set picdir %gxtestvar");
    EXPECT_STREQ(g_settings.picDir, "some value;%1");
    unsetenv("GXTESTVAR");
    run("set picdir %gxtestvar");
    EXPECT_STREQ(g_settings.picDir, " ");
}

TEST_F(DispatchTest, NumbersAreReadFromTheStartOfATokenOnly) {
    const struct {
        const char* value;
        int16_t dpi;
    } cases[] = {{"150", 150}, {"150.9", 150}, {"-150.9", -150}, {"12ABC", 12}, {"ABC", 0}, {"-1.5E2", -150},
                 {"INFO", 0},  {"NAN", 0},     {"0X10", 0},      {".5", 0},     {"1E", 1},  {"70000", 4464}};
    // Reading stops at the first character that cannot continue the number, and a fraction is cut
    // off, not rounded. An exponent counts only with digits after it, so 1E is 1, and a token must
    // start with a digit or sign, so .5 is 0. 70000 wraps to 4464 in 16 bits.
    for (const auto& c : cases) {
        std::string line = std::string("set dpi ") + c.value;
        run(line.c_str());
        EXPECT_EQ(g_settings.dpi, c.dpi) << c.value;
    }
}

TEST_F(DispatchTest, HighBytesSeparateTokens) {
    // The literal is split because C and D are hexadecimal digits and would otherwise be taken
    // into the escape.
    run("set picdir AB\xC8"
        "CD");
    EXPECT_STREQ(g_settings.picDir, "AB");
}

TEST_F(DispatchTest, ErrorsArePrintedWithTheirText) {
    EXPECT_EQ(run("set nosuchname 1"), "Error: Illegal parameter values.\r\n");
    EXPECT_EQ(lastResult_, 9);
}

// A command that fails on a full disk closes its files, and what they lose as they close belongs to that
// failure: the next command runs as usual.
TEST_F(DispatchTest, AFullDiskFailsOnlyTheCommandThatMetIt) {
    // 600 x 400 is 240000 bytes, well over the 100000 allowed to a file. The limit is set in a
    // child process, so it does not affect later tests; exit code 1 or 2 tells which of the two
    // commands misbehaved.
    write_file("big.r8", std::string(600 * 400, 'x'));
    const int rc = store_test::in_child_with_file_limit(100000, [] {
        if (store_test::run_line("RLOAD BIG 600 400 MONO") != kErrFileIo) return 1;
        return store_test::run_line("SET XORIGIN 1") == kOk ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(DispatchTest, FilesLeftOpenByAFailedCommandAreClosedWithAWarning) {
    static uint8_t buffer[8192 + 80];
    write_file("open.txt", "x\n");
    // The slot is left open on purpose, for the failing command to clean up. The buffer holds 8192
    // bytes plus one record of 80.
    ASSERT_GE(fs_open("open.txt", buffer, 8192, 80, kReadMode), 0);
    EXPECT_EQ(run("set nosuchname"),
              "Error: Illegal parameter values.\r\nWarning: Open files were closed.\r\n");
    // Zero means that no slot was still open.
    EXPECT_EQ(fs_close_all(), 0);
}

TEST_F(DispatchTest, SurplusTokensAreDroppedWithAWarning) {
    EXPECT_EQ(run("set picdir a b c d e f g h i j k"), "Warning: Command arguments ignored.\r\n");
    EXPECT_STREQ(g_settings.picDir, "A");
}

TEST_F(DispatchTest, SubstitutionsThatOverflowThePoolAreRefused) {
    const std::string value(200, 'v');
    setenv("GXLONG", value.c_str(), 1);
    run("set picdir %gxlong");
    // One copy takes 200 characters of the pool; the second line asks for 400.
    EXPECT_EQ(lastResult_, 9); // one copy fits the pool but not the setting
    EXPECT_EQ(run("set %gxlong %gxlong"),
              "Substituted values do not fit in one command line.\r\nError: Illegal parameter values.\r\n");
    EXPECT_EQ(lastResult_, 9);
    unsetenv("GXLONG");
}

TEST_F(DispatchTest, WarningsAndProgress) {
    // Number 0 has no text of its own, so the bare number is printed.
    warn(0);
    warn(3);
    EXPECT_EQ(console_.take(), "** W 0 **\r\nWarning: Probable information loss.\r\n");
    // The index counts from 0 and the printed number from 1, shown at each multiple of 8: indexes
    // 7 and 15 print 8 and 16.
    for (long line = 0; line < 17; ++line)
        show_progress(line);
    EXPECT_EQ(console_.take(), "\rLine    8\rLine   16");
    // Past the 16-bit signed range, up to the last line of the tallest image.
    for (const long line : {32767L, 65527L})
        show_progress(line);
    EXPECT_EQ(console_.take(), "\rLine32768\rLine65528");
}

// Products with a decimal factor come out as written down, not as its nearest binary fraction gives them.
TEST(DecimalTimes, ExactProductsTruncatedTowardZero) {
    const struct {
        const char* text;
        uint32_t n, product;
    } cases[] = {
        {"0.9", 10, 9},
        {"2.3", 10, 23},
        {"0.7", 320, 224},
        {"0.7", 200, 140},
        {"1.15", 320, 368},
        {"0.05", 320, 16},
        {"  +.5X", 7, 3},
        {"5.", 3, 15},
        {"1e2", 3, 300},
        {"25E-1", 4, 10},
        {"1e", 4, 4},
        {"0.000333", 3000, 0},
        {"0.99999999999999999999", 1, 0},
        {"1.00000000000000000001", 65535, 65535},
        {"123456789012345678901", 1, UINT32_MAX},
        {"1e400", 2, UINT32_MAX},
        {"5e-400", 2, 0},
        {"-2", 5, 0},
        {"", 5, 0},
        {".", 5, 0},
        {"ABC", 5, 0},
    };
    // Products too large for 32 bits stop at UINT32_MAX. Negative factors, and text without a
    // leading number, give 0.
    for (const auto& c : cases)
        EXPECT_EQ(decimal_times(c.text, c.n), c.product) << c.text << " x " << c.n;
}

TEST(KeywordIndex, PrefixRule) {
    const char* words[] = {"VARIABLES", "COMMANDS", "BUFFERS", ""};
    // Positions count from 1, leaving 0 for no match. The empty word is a prefix of everything, so
    // it selects the first entry; the empty string in the list ends it.
    EXPECT_EQ(keyword_index("", words), 1);
    EXPECT_EQ(keyword_index("B", words), 3);
    EXPECT_EQ(keyword_index("COMMANDSX", words), 0);
    EXPECT_EQ(keyword_index("X", words), 0);
}

TEST_F(DispatchTest, TheArenaIsEmptyAfterEveryCommand) {
    const uint32_t free = mem_free_bytes();
    // This block is never released here; the command's own cleanup has to give it back.
    mem_alloc(1000);
    run("list");
    EXPECT_EQ(mem_free_bytes(), free);
}

} // namespace
