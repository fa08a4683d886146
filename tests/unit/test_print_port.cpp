/*
 * Drives the BIOS-style printer call against a host file named by GX_LPT1 and checks the status it
 * returns with no printer, a working file and a failing one. Every test starts with the variable
 * unset and a temporary directory of its own.
 */
#include "interp/state_records.h"
#include "platform/printer_port.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class PrinterPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("GX_LPT1");
        state_reset_all();
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        char pattern[] = "/tmp/gx-lpt-XXXXXX";
        dir_ = mkdtemp(pattern);
        path_ = dir_ / "lpt1";
    }
    void TearDown() override {
        printer_port_reset();
        unsetenv("GX_LPT1");
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::filesystem::path path_;
};

TEST_F(PrinterPortTest, NoPrinterAttached) {
    EXPECT_EQ(bios_printer(kPrinterInitialise, 0, 0), kPrinterTimeOut);
    EXPECT_EQ(bios_printer(kPrinterPrintByte, 0, 'A'), kPrinterTimeOut);
    setenv("GX_LPT1", "", 1);
    EXPECT_EQ(bios_printer(kPrinterInitialise, 0, 0), kPrinterTimeOut);
}

TEST_F(PrinterPortTest, BytesReachTheFile) {
    setenv("GX_LPT1", path_.c_str(), 1);
    EXPECT_EQ(bios_printer(kPrinterInitialise, 0, 0), kPrinterNotBusy | kPrinterSelected);
    // The explicit length keeps the zero byte, where a plain C string would end.
    for (const char c : std::string("\033E\0\xff", 4))
        EXPECT_EQ(bios_printer(kPrinterPrintByte, 0, c), 0x90);
    EXPECT_EQ(bios_printer(kPrinterPrintByte, 1, 'x'), kPrinterTimeOut) << "only port 0 has a printer";
    std::ifstream in(path_, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\033E\0\xff", 4));
}

TEST_F(PrinterPortTest, Failures) {
    // /dev/full opens but refuses every write, so the failure must show on the very byte that was
    // printed.
    setenv("GX_LPT1", "/dev/full", 1);
    EXPECT_EQ(bios_printer(kPrinterInitialise, 0, 0) & kPrinterFailed, 0);
    EXPECT_EQ(bios_printer(kPrinterPrintByte, 0, 'A') & kPrinterFailed, kPrinterOutOfPaper);
    printer_port_reset();
    setenv("GX_LPT1", "/nonexistent-dir/lpt", 1);
    EXPECT_EQ(bios_printer(kPrinterInitialise, 0, 0), kPrinterTimeOut);
}

} // namespace
