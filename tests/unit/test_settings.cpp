/*
 * Checks how settings are changed and shown: by SET, by LIST and by an init file looked for in the
 * current directory and in those named by INIT. All these routes meet in the global g_settings,
 * which the tests read directly after running a line or calling read_init_file. The init-file
 * tests must write their files and set INIT before that call.
 */
#include "core/settings.h"
#include "interp/settings_commands.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "interp_fixture.h"

namespace {

class SettingsTest : public InterpTest {};

TEST_F(SettingsTest, SetByPrefixAndType) {
    const struct {
        const char* line;
        // A pointer to member lets one table cover many settings, as long as each is an int16_t.
        // The two origins are unsigned and are checked separately below.
        int16_t Settings::*field;
        int16_t expected;
    } cases[] = {
        {"set d 150", &Settings::dpi, 150}, // DPI comes before DITHER and DISPLAY
        {"set dpi", &Settings::dpi, 0},
        {"set silent", &Settings::silent, 1},
        {"set silent no", &Settings::silent, 0},
        {"set silent o", &Settings::silent, 1}, // a prefix of ON
        {"set silent off", &Settings::silent, 0},
        {"set silent y", &Settings::silent, 1},
        {"set silent false", &Settings::silent, 0},
        {"set dither t", &Settings::dither, 1},
        {"set leavetemps 1", &Settings::leaveTemps, 0}, // only TRUE, ON and YES mean true
    };
    // The rows share one state, so their order matters: the bare dpi has 150 to replace with 0,
    // and each no, off or false follows a row that turned silent on. A switch named without a
    // value is turned on.
    for (const auto& c : cases) {
        run(c.line);
        EXPECT_EQ(lastResult_, 0) << c.line;
        EXPECT_EQ(g_settings.*c.field, c.expected) << c.line;
    }
    // The origins are unsigned 16-bit numbers: SET stores the 16-bit pattern of the value.
    run("set xorigin -5");
    EXPECT_EQ(g_settings.xOrigin, 65531);
    // 39990 is above 32767, the largest signed 16-bit number, and must come back unchanged.
    run("set yorigin 39990");
    EXPECT_EQ(g_settings.yOrigin, 39990);
}

TEST_F(SettingsTest, TextValuesAreUpperCasedWithTheLine) {
    run("set printer paintjet");
    EXPECT_STREQ(g_settings.printer, "PAINTJET");
    // A text setting named without a value is emptied.
    run("set printfile");
    EXPECT_STREQ(g_settings.printFile, "");
}

TEST_F(SettingsTest, TooLongTextIsRefusedAndLeavesTheValue) {
    run("set picdir PICS");
    // The value has 32 letters, one more than PICDIR holds.
    const std::string longValue = "set picdir " + std::string(32, 'A');
    EXPECT_EQ(run(longValue.c_str()),
              "A value of PICDIR has at most 31 characters.\r\nError: Illegal parameter values.\r\n");
    EXPECT_STREQ(g_settings.picDir, "PICS");
    // TEMPDIR takes longer text than PICDIR: 37 letters fit. The directory is created first, so
    // the setting names one that exists.
    std::filesystem::create_directory(std::string(37, 'T'));
    const std::string longTemp = "set tempdir " + std::string(37, 'T');
    run(longTemp.c_str());
    EXPECT_EQ(lastResult_, 0);
    EXPECT_EQ(std::string(g_settings.tempDir), std::string(37, 'T'));
}

TEST_F(SettingsTest, ListVariablesShowsOnlyListedRows) {
    run("set xorigin -5");
    const std::string out = run("list variables");
    EXPECT_EQ(out,
              "XORIGIN     = 65531\r\nYORIGIN     = 0\r\nPALETTE     = 256\r\nDPI         = 300\r\n"
              "MULTIIMAGE  = FALSE\r\nMULTIMAP    = FALSE\r\nDITHER      = FALSE\r\nDISPLAY     = \"\"\r\n"
              "PRINTER     = \"LASERJET\"\r\nPRINTFILE   = \"\"\r\nPRINTSCALE  = 1\r\nTEMPDIR     = \"\"\r\n"
              "MAPDIR      = \"\"\r\nPICDIR      = \"\"\r\nFILEFORMAT  = \"TARGA\"\r\n");
    const std::string set = run("set");
    // SET without arguments prints the same list first and then goes on to further lines, such as
    // the free memory.
    EXPECT_EQ(set.rfind(out, 0), 0u);
    EXPECT_NE(set.find("FREE MEMORY = "), std::string::npos);
}

TEST_F(SettingsTest, ListForms) {
    EXPECT_EQ(run("list"),
              "Listable items:\r\nVARIABLES\r\nCOMMANDS\r\nBUFFERS\r\nPRINTERS\r\nFORMATS\r\nDISPLAYS\r\n");
    EXPECT_EQ(run("list p"), " PAINTJET     LASERJET    \r\n");
    EXPECT_EQ(run("list f"),
              " TARGA        PPM          GIF          RIX256       RAW          IP          \r\n"
              " PNG          JPEG        \r\n");
    const std::string commands = run("list c");
    // A name takes 13 characters, a blank and a field of 12. Six of them and the line end make the
    // 80 compared here.
    EXPECT_EQ(commands.substr(0, 80),
              " ADD          AVERAGE      BRIGHTEN     CALL         CANCEL       CLIP        \r\n");
    EXPECT_EQ(run("list d").substr(0, 37), "CGA        320x 200 Dithered CGA mono");
    EXPECT_EQ(run("list x"), "Error: Illegal parameter values.\r\n");
    EXPECT_EQ(run("list p extra"), "Warning: Command arguments ignored.\r\n PAINTJET     LASERJET    \r\n");
}

class InitFileTest : public InterpTest {
  protected:
    void TearDown() override {
        // The environment belongs to the whole process, so a value left here would steer the
        // search of later tests.
        unsetenv("INIT");
        InterpTest::TearDown();
    }
};

TEST_F(InitFileTest, SectionsAndLineRules) {
    // Lines ahead of the first heading count, as do those under [gradix], which may have blanks
    // around it. Those under [OTHER] are skipped, so 222 is never stored. A name without an equals
    // sign turns its switch on, as in SET.
    write_file("kwtools.ini", "dpi=111\n"
                              "[OTHER]\n"
                              "dpi=222\n"
                              "  [gradix]  \n"
                              "; comment\n"
                              "palette=16\n"
                              "DPI = 150\n"
                              "silent\n"
                              "picdir=pics\n");
    // INIT names no directory here, so the file is found in the current one.
    setenv("INIT", "", 1);
    EXPECT_EQ(read_init_file(), 1);
    EXPECT_EQ(g_settings.dpi, 111); // "DPI " names no variable
    EXPECT_EQ(g_settings.palette, 16);
    EXPECT_EQ(g_settings.silent, 1);
    EXPECT_STREQ(g_settings.picDir, "PICS");
    EXPECT_EQ(console_.take(), "");
}

TEST_F(InitFileTest, SearchesTheInitDirectoriesInOrder) {
    std::filesystem::create_directories("one");
    std::filesystem::create_directories("Two");
    // INIT says two while the disk has Two and an upper-case file name: both are matched without
    // regard to case. Directory one exists but has no such file, so the search moves on.
    write_file("Two/KWTOOLS.INI", "dpi=75\n");
    setenv("INIT", (dir_ + "/one;" + dir_ + "/two").c_str(), 1);
    EXPECT_EQ(read_init_file(), 1);
    EXPECT_EQ(g_settings.dpi, 75);
    setenv("INIT", (dir_ + "/one").c_str(), 1);
    // 0 means that no file was read.
    EXPECT_EQ(read_init_file(), 0);
}

// The file never speaks: a value too long for its setting, like any line that does not work, changes
// nothing and prints nothing. TEMPDIR keeps the case it is written in, as it names a directory exactly.
TEST_F(InitFileTest, FaultyLinesAreSilentAndTempDirKeepsItsCase) {
    // The second picdir is 40 letters long, so the value from the first line must survive it, and
    // the lines after the faulty ones must still take effect.
    write_file("kwtools.ini", "picdir=pics\n"
                              "picdir=" +
                                  std::string(40, 'p') +
                                  "\n"
                                  "nosuch=1\n"
                                  "tempdir=/var/Tmp/Mine\n");
    setenv("INIT", "", 1);
    EXPECT_EQ(read_init_file(), 1);
    EXPECT_STREQ(g_settings.picDir, "PICS");
    EXPECT_STREQ(g_settings.tempDir, "/var/Tmp/Mine");
    EXPECT_EQ(console_.take(), "");
}

// A file that another user owns, or that others may write, could set PRINTFILE or TEMPDIR to anything: it
// is passed over for the next one on the list.
TEST_F(InitFileTest, FileOthersMayWriteIsNotRead) {
    std::filesystem::create_directories("mine");
    write_file("kwtools.ini", "dpi=11\n");
    write_file("mine/kwtools.ini", "dpi=22\n");
    setenv("INIT", (dir_ + "/mine").c_str(), 1);
    struct Case {
        mode_t mode;
        bool owned;
        int dpi;
    };
    // The file in the current directory comes first and gives 11; a result of 22 means that it was
    // passed over for the one in mine. 0664 and 0646 each add one write bit to 0644, for the group
    // and for others, and either is enough.
    const Case kCases[] = {{0644, true, 11}, {0664, true, 22}, {0646, true, 22}, {0600, false, 22}};
    for (const Case& c : kCases) {
        if (!c.owned && geteuid() != 0) continue; // another owner can only be given by root
        chmod("kwtools.ini", c.mode);
        ASSERT_EQ(chown("kwtools.ini", c.owned ? geteuid() : 1, c.owned ? getegid() : 1), 0);
        // Clears the value of the case before, so that dpi can only come from the file read next.
        settings_reset();
        EXPECT_EQ(read_init_file(), 1);
        EXPECT_EQ(g_settings.dpi, c.dpi) << std::oct << c.mode << (c.owned ? " ours" : " another's");
    }
}

TEST_F(InitFileTest, LongLinesAreReadInPieces) {
    // The dpi line must be recognised as a new line after the 200 letters ahead of it, and the
    // 5000 brackets that follow, a heading that never closes, must not undo it.
    write_file("kwtools.ini", std::string(200, 'x') + "\ndpi=42\n" + std::string(5000, '[') + "\n");
    setenv("INIT", "", 1);
    EXPECT_EQ(read_init_file(), 1);
    EXPECT_EQ(g_settings.dpi, 42);
}

} // namespace
